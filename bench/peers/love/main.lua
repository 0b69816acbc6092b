-- The 400-shape scene of bench/README.md, as a developer would draw it in LÖVE: a grid of 20 x 20 props
-- over an 800x480 design stretched to the window, alternately rounded rectangles with an outline and
-- circles, every other row sliding sideways and back over a second. Thirty frames a second.
--   love bench/peers/love first    quits after the first frame is shown
--   love bench/peers/love run 5    runs five seconds, then prints its frame count
local mode, seconds = arg[2] or "run", tonumber(arg[3] or "5")
local frames, start = 0, love.timer.getTime()
local sx, sy

function love.load()
  sx, sy = love.graphics.getWidth() / 800, love.graphics.getHeight() / 480
end

function love.draw()
  love.graphics.push()
  love.graphics.scale(sx, sy)
  love.graphics.clear(0.17, 0.23, 0.33)
  local shift = math.sin(frames / 30 * 2 * math.pi) * 12
  for row = 0, 19 do
    for col = 0, 19 do
      local x, y = 20 + col * 38, 12 + row * 23
      if row % 2 == 1 then x = x + shift end
      if (row + col) % 2 == 0 then
        love.graphics.setColor(0.96, 0.89, 0.76)
        love.graphics.rectangle("fill", x, y, 30, 18, 4, 4)
        love.graphics.setColor(0.42, 0.31, 0.16)
        love.graphics.rectangle("line", x, y, 30, 18, 4, 4)
      else
        love.graphics.setColor(0.16, 0.5, 0.73)
        love.graphics.circle("fill", x + 15, y + 9, 9)
      end
    end
  end
  love.graphics.pop()
end

function love.run()
  love.load()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    love.graphics.origin()
    love.draw()
    love.graphics.present()
    frames = frames + 1
    if mode == "first" then return 0 end
    if love.timer.getTime() - start >= seconds then
      print("frames " .. frames)
      return 0
    end
    love.timer.sleep(math.max(0, start + frames / 30 - love.timer.getTime()))
  end
end

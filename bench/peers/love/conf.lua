-- The peers' scene for LÖVE: a window of the game's size, no vsync (frames are paced in main.lua).
function love.conf(t)
  t.window.title = "Kestrelmoor peer scene"
  t.window.width = 1200
  t.window.height = 720
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end

// Serves a folder over HTTP, as the web version needs it: the right types for .wasm and the manifest, no
// caching of its own (the service worker keeps the files), nothing from outside the folder.
//   node app/web/serve.mjs FOLDER [PORT] [HOST]
import {createServer} from 'node:http';
import {createReadStream, statSync} from 'node:fs';
import {extname, join, resolve, sep} from 'node:path';

const [folder = 'build/web', port = '8080', host = '127.0.0.1'] = process.argv.slice(2);
const root = resolve(folder);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.svg': 'image/svg+xml',
};

export function startServer(dir, listenPort, listenHost) {
  const base = resolve(dir);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let file = resolve(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const size = statSync(file).size;
      res.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream',
                          'Content-Length': size, 'Cache-Control': 'no-cache'});
      createReadStream(file).pipe(res);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(Number(listenPort), listenHost, () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await startServer(root, port, host);
  const {address, port: p} = server.address();
  console.log(`Kestrelmoor at http://${address}:${p}/ (Ctrl-C stops)`);
}

// A relay room on the peer framework: each event goes to both players of a room of two.
const { Server, Room } = require('@colyseus/core');
const { WebSocketTransport } = require('@colyseus/ws-transport');

class RelayRoom extends Room {
  onCreate() {
    this.maxClients = 2;
    this.setPatchRate(null);  // no state to synchronise: a pure relay
    this.onMessage('e', (client, message) => this.broadcast('e', message));
  }
}

const port = Number(process.argv[2] || 0);
const server = new Server({ transport: new WebSocketTransport({ perMessageDeflate: false }), greet: false });
server.define('relay', RelayRoom);
server.listen(port).then(() => {
  const address = server.transport.server.address();
  console.log('listening on 127.0.0.1:' + address.port);
});

// One load process: CLIENTS clients in rooms of two, each sending RATE events/s from "start" until "stop".
globalThis.WebSocket = require('ws');
const { Client } = require('colyseus.js');
const [port, clients, rate] = process.argv.slice(2).map(Number);
const endpoint = 'ws://127.0.0.1:' + port;
let sent = 0, delivered = 0, rtts = [];
let measuring = false;
async function main() {
  const rooms = [];
  for (let i = 0; i < clients; i += 2) {
    const a = new Client(endpoint), b = new Client(endpoint);
    const ra = await a.create('relay');
    const rb = await b.joinById(ra.roomId);
    rooms.push(ra, rb);
  }
  rooms.forEach((room, i) => {
    room.onMessage('e', (m) => {
      if (!measuring) return;
      delivered++;
      if (m[0] === i) rtts.push(Number(process.hrtime.bigint() / 1000n) - m[1]);
    });
  });
  process.send({ seated: rooms.length });
  process.on('message', (msg) => {
    if (msg.start) {
      measuring = true;
      const period = 1000 / rate;
      rooms.forEach((room, i) => {
        setTimeout(() => {
          const t = setInterval(() => {
            if (!measuring) return clearInterval(t);
            sent++;
            room.send('e', [i, Number(process.hrtime.bigint() / 1000n)]);
          }, period);
        }, Math.random() * period);
      });
    }
    if (msg.stop) {
      measuring = false;
      process.send({ sent, delivered, rtts });
      setTimeout(() => process.exit(0), 200);
    }
  });
}
main().catch((e) => { console.error(e); process.exit(1); });

// Drives the peer (PID, PORT) with N clients in rooms of two at RATE events/s each, over P client processes,
// and prints deliveries/s, round trips and the server's CPU per delivery, as relay_load does.
const { fork } = require('child_process');
const fs = require('fs');
const [port, pid, n, rate, seconds, procs] = process.argv.slice(2).map(Number);
if (!(n > 0 && n % (2 * procs) === 0)) {
  console.error(`clients must be a multiple of ${2 * procs} (rooms of two in each of ${procs} processes)`);
  process.exit(2);
}
const tick = 100;  // USER_HZ
// [user, system] CPU seconds of a process so far.
function cpu(p) {
  const f = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
  return [Number(f[11]) / tick, Number(f[12]) / tick];
}
const children = [];
for (let k = 0; k < procs; k++) children.push(fork(__dirname + '/client.js', [port, n / procs, rate]));
let seated = 0, results = [];
children.forEach((c) => c.on('message', (m) => {
  if (m.seated !== undefined && ++seated === procs) {
    setTimeout(() => {
      const c0 = cpu(pid), t0 = Date.now();
      children.forEach((x) => x.send({ start: true }));
      setTimeout(() => {
        const c1 = cpu(pid), t1 = Date.now();
        children.forEach((x) => x.send({ stop: true }));
        const wait = setInterval(() => {
          if (results.length < procs) return;
          clearInterval(wait);
          const s = (t1 - t0) / 1000, user = c1[0] - c0[0], system = c1[1] - c0[1], cpuS = user + system;
          const sent = results.reduce((a, r) => a + r.sent, 0), del = results.reduce((a, r) => a + r.delivered, 0);
          const rtt = results.flatMap((r) => r.rtts).sort((a, b) => a - b);
          const q = (p) => (rtt.length ? rtt[Math.min(rtt.length - 1, Math.floor(p * rtt.length))] / 1000 : 0).toFixed(2);
          console.log(`peer ${rate} ev/s/client, ${n} clients: sent/s ${Math.round(sent / s)} delivered/s ${Math.round(del / s)} ` +
                      `rtt ms p50 ${q(0.5)} p99 ${q(0.99)} server cpu ${cpuS.toFixed(2)} s = ${(cpuS * 1e6 / del).toFixed(2)} us/delivery ` +
                      `(user ${(user * 1e6 / del).toFixed(2)}, system ${(system * 1e6 / del).toFixed(2)}), ` +
                      `${Math.round(del / cpuS)} deliveries/cpu-s`);
          process.exit(0);
        }, 50);
      }, seconds * 1000);
    }, 500);
  }
  if (m.sent !== undefined) results.push(m);
}));

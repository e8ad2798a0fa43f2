// Shared pieces of the benchmarks: timing, a table row with the ratio to the anchor,
// and memory readings of a process.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';

export function now() {
  return Number(process.hrtime.bigint()) / 1e6;
}

// Median of `runs` timings of an async function, in milliseconds.
export async function median(fn, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = now();
    await fn();
    times.push(now() - t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

// Prints "what: ours vs anchor = ratio (target)" with a verdict.
export function row(what, ours, anchor, unit, target, better = 'lower') {
  const ratio = ours / anchor;
  const ok = better === 'lower' ? ratio <= target : ratio >= target;
  console.log(
    `   ${what.padEnd(44)} ${fmt(ours)} ${unit} vs ${fmt(anchor)} ${unit}  ratio ${ratio.toFixed(2)}` +
      `  (target ${better === 'lower' ? '<=' : '>='} ${target}) ${ok ? 'ok' : 'MISSED'}`,
  );
  return ok;
}

function fmt(n) {
  return n >= 100 ? n.toFixed(0) : n.toFixed(2);
}

// Resident memory of a process in KiB: { rss, hwm } from /proc.
export function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const read = (key) => Number(status.match(new RegExp(`${key}:\\s+(\\d+)`))?.[1] ?? 0);
  return { rss: read('VmRSS'), hwm: read('VmHWM') };
}

// Runs a program to its end; resolves with its standard output, rejects on a non-zero exit.
export function runProgram(program, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${program}: ${err}`))));
  });
}

// The office's figures that the dashboard and the reports share: sums and task states.
import { num, sameText } from './lib/text.js';
import { kindOf } from './schema.js';

const TASKS = kindOf('tasks');

export function sumOf(list, key, keep) {
  let total = 0;
  for (const r of list) if (!keep || keep(r)) total += num(r[key]);
  return total;
}

// A deed's cost from its parts: what a deed's saved total is made of.
export const deedCostOf = (d) => num(d.stampCost) + num(d.registrationFee) + num(d.taxVat) + num(d.serviceFee);

export const ofType = (type) => (r) => sameText(r.type, type);
// An empty status counts as active: a task is finished only when marked done or cancelled.
export const isActiveTask = (t) => !TASKS.closed.some((word) => sameText(t.status, word));
export const isDoneTask = (t) => TASKS.done.some((word) => sameText(t.status, word));

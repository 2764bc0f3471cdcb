// A queue of steps that run one at a time, in the order they were asked for.

import { pending } from "./api.js";

// Gives a function that runs `step` (a function, which may return a promise)
// once every step asked for before it has settled, and returns that step's
// own promise. A failure goes to the step's caller only; the next step runs
// all the same. flush counts a step from the moment it is asked for, since a
// change waiting its turn is on its way too.
export function serialQueue() {
  let last = Promise.resolve();
  return (step) => {
    const run = pending(last.then(() => step()));
    last = run.catch(() => undefined);
    return run;
  };
}

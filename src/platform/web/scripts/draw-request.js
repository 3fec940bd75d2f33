// What the draw runner is asked to do for a state of the playground.
import { kTextFields } from './draw-link.js';

// The request for the worker, or a message when the work limit field is not a number.
export function requestOf(state) {
  const request = {
    strings: state.strings, runs: state.runs, withText: state.withText, workLimit: 0,
  };
  for (const name of kTextFields) request[name] = state[name];
  if (state.maxWork !== '') {
    if (!/^[0-9]+$/.test(state.maxWork) || Number(state.maxWork) < 1 ||
        Number(state.maxWork) > 9e15) {
      return { error: 'The work limit must be a whole number of units of work, at least 1.' };
    }
    request.workLimit = Number(state.maxWork);
  }
  if (state.step !== null) request.steps = state.step;
  return { request: request };
}

// What the dashboard's figures (dashboard-figures.js) read of a document, in a module of
// its own so that the document reader's worker learns it without loading the figures'
// code, which it does not run.

// How many of the latest records of each kind the activity list chooses from.
export const RECENT = { incomeExpense: 12, tasks: 10, deeds: 10 };

// The collections whose records the figures read whole; of the others they need only how
// many records there are and the first few (FIGURE_FIRST).
export const FIGURE_RECORDS = ['mutations', 'taxes', 'tasks', 'incomeExpense'];
export const FIGURE_FIRST = { clients: 0, lands: 0, deeds: RECENT.deeds };

// The local account kept in this browser and the signed-in session.
export const ACCOUNT_KEY = 'zarto_kelpin_account_v4';
export const SESSION_KEY = 'zarto_kelpin_session_v4';

function readJson(storage, key) {
  try {
    const value = JSON.parse(storage.getItem(key));
    return value && typeof value === 'object' ? value : null;
  } catch (_) {
    return null;
  }
}

export function getSession() {
  return readJson(sessionStorage, SESSION_KEY);
}

export function getAccount() {
  return readJson(localStorage, ACCOUNT_KEY);
}

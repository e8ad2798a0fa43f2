// The header's date line and the colour theme.
import { $ } from './dom.js';
import { dateLocale, digits } from './i18n.js';
import { formatBengaliDate } from './lib/bengali-calendar.js';
import { showsBengaliDate } from './lib/office-settings.js';
import { state } from './state.js';

const THEME_KEY = 'zarto_kelpin_theme_v4';

export function fillToday() {
  $('#todayLabel').textContent = new Date().toLocaleDateString(dateLocale(), {
    weekday: 'long',
    day: '2-digit',
    month: 'long',
    year: 'numeric',
  });
  $('#todayBengali').textContent = showsBengaliDate(state.db && state.db.settings) ? digits(formatBengaliDate(new Date(), state.lang)) : '';
}

export function applyTheme() {
  document.documentElement.classList.toggle('light', localStorage.getItem(THEME_KEY) === 'light');
}

export function toggleTheme() {
  localStorage.setItem(THEME_KEY, localStorage.getItem(THEME_KEY) === 'light' ? 'dark' : 'light');
  applyTheme();
}

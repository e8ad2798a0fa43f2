// Makes a date format and a number format of each language the page writes in, and ends:
// the locale data behind them, loaded once per browser process and slow to load the first
// time (tens of milliseconds), is then there for the page's thread (see boot.js).
for (const locale of ['bn-BD', 'en-GB']) {
  new Intl.DateTimeFormat(locale, { weekday: 'long', day: '2-digit', month: 'long', year: 'numeric' }).format(0);
  new Intl.NumberFormat(locale, { maximumFractionDigits: 2 }).format(0);
}
close();

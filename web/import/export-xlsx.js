// A record list as an Excel workbook: every field a column, with the cells typed as the
// office means them. Mobile numbers, NIDs and deed or case numbers stay text (a CSV opened
// in Excel loses their leading zero and rounds a 17-digit NID), amounts are numbers, dates
// are dates; the header row is frozen and the columns are as wide as what they hold.
import { download } from '../bridge.js';
import { toast } from '../feedback.js';
import { tr } from '../i18n.js';
import { defs, MONEY_FIELDS } from '../schema.js';
import { recordsOf } from '../state.js';

const AMOUNT = /^-?(\d+(\.\d*)?|\.\d+)$/;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

function typedCell(field, value) {
  const text = value === undefined || value === null ? '' : value;
  if (typeof text !== 'string' && typeof text !== 'number') return JSON.stringify(text);
  const s = String(text).trim();
  if ((field.type === 'number' || MONEY_FIELDS.includes(field.name)) && AMOUNT.test(s)) return Number(s);
  const day = field.type === 'date' ? ISO_DAY.exec(s) : null;
  if (day) return new Date(Date.UTC(+day[1], +day[2] - 1, +day[3]));
  // Everything else is text, whatever digits it holds.
  return String(text);
}

const widthOf = (v) => (v instanceof Date ? 10 : String(v).length);

export async function exportExcel(name) {
  const def = defs[name];
  const { default: ExcelJS } = await import('../vendor/exceljs.js');
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet(tr(def.title[0], def.title[1]).replace(/[\\/?*[\]:]/g, '-').slice(0, 31), {
    views: [{ state: 'frozen', ySplit: 1 }],
  });
  const fields = def.fields;
  sheet.addRow(fields.map((f) => tr(f.label, f.labelEn || f.name)));
  sheet.getRow(1).font = { bold: true };
  const widths = fields.map((f) => widthOf(tr(f.label, f.labelEn || f.name)));
  for (const r of recordsOf(def.collection)) {
    const cells = fields.map((f) => typedCell(f, r[f.name]));
    cells.forEach((v, i) => {
      widths[i] = Math.max(widths[i], widthOf(v));
    });
    sheet.addRow(cells);
  }
  fields.forEach((f, i) => {
    const column = sheet.getColumn(i + 1);
    column.width = Math.min(60, Math.max(8, widths[i] + 2));
    if (f.type === 'date') column.numFmt = 'yyyy-mm-dd';
    else if (f.type !== 'number' && !MONEY_FIELDS.includes(f.name)) column.numFmt = '@';
  });
  download(await book.xlsx.writeBuffer(), `Zarto-${name}-${new Date().toISOString().slice(0, 10)}.xlsx`,
    'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
  toast(tr('Excel ফাইল সংরক্ষণ হয়েছে', 'The Excel file has been saved'));
}

// The features the first page does not need: the record lists and forms with what other
// features add to them, drafting, import, the ledger, the documents, the calculator, the
// reports and the settings. app.js fetches this module when one of them is first asked for,
// or in the page's idle time once the first page is drawn, so that a start compiles and runs
// only what the sign-in form and the dashboard need. Importing it puts these features into
// the core (record hooks, settings sections, actions); app.js draws their pages by `drawPage`.
import { defineActions } from './core/navigation.js';
import { actions as backupSectionActions, backupSections, backupSectionsDrawn } from './features/backup/settings-section.js';
import { areaAddons } from './features/calculator/land-converter.js';
import { page as calculator } from './features/calculator/page.js';
import { page as documents } from './features/documents/page.js';
import { draftAddons, page as draft } from './features/drafting/draft-page.js';
import { clientPhotoAddons } from './features/drafting/client-photo.js';
import { DRAFT_LOOKUPS } from './features/drafting/facts.js';
import { page as deedTemplates } from './features/drafting/templates-page.js';
import { actions as importActions, importAddons } from './features/import/index.js';
import { page as ledger } from './features/ledger/page.js';
import { actions as receiptActions } from './features/office/receipt.js';
import { recordAddons } from './features/office/record-addons.js';
import { actions as toolSettingsActions, toolSettingsPanel } from './features/office/tool-settings.js';
import { actions as recordActions, drawList, extendRecords } from './features/records/records.js';
import { page as reports } from './features/reports/page.js';
import { extendSettings, page as settings } from './features/settings/page.js';

const PAGES = new Map([documents, calculator, reports, settings, ledger, draft, deedTemplates].map((p) => [p.key, p]));

extendRecords(recordAddons);
extendRecords(areaAddons);
extendRecords(importAddons);
extendRecords(draftAddons);
extendRecords(clientPhotoAddons);
extendSettings({ sections: toolSettingsPanel });
extendSettings({ sections: backupSections, drawn: backupSectionsDrawn });
defineActions('records', recordActions);
defineActions('receipts', receiptActions);
defineActions('backup and restore', backupSectionActions);
defineActions('office tools settings', toolSettingsActions);
defineActions('import', importActions);
for (const p of PAGES.values()) if (p.actions) defineActions(p.key + ' page', p.actions);

// Draws the page `key`: one of this module's pages, or else the list of the records kind
// of that name.
export function drawPage(key, params) {
  const own = PAGES.get(key);
  if (own) own.draw(params);
  else drawList(key);
}

// Drafting's lookups over the clients and lands, made ahead in the page's idle moments.
export { DRAFT_LOOKUPS };

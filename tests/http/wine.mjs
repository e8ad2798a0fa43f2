// The Windows side of the black-box harness: runs the Windows build under Wine.
//
// Each test home gets a Wine prefix of its own (tests/windows/new-prefix.sh), so each
// home is a logon session of its own, as on Linux. The Windows user's profile folder
// (C:\users\<user>) is the home itself, so LOCALAPPDATA, APPDATA, Documents and Desktop
// lie at the same places under the home as a test would look for them, and a test
// reads the program's files with ordinary Linux paths. The stand-in browser is placed
// at the per-user Chrome location, one of the browser candidates the program tries.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, realpathSync } from 'node:fs';
import { copyFile, mkdir } from 'node:fs/promises';
import { userInfo } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const windowsTests = join(repoRoot, 'tests', 'windows');

export const isWindowsBuild = (programPath) => programPath.toLowerCase().endsWith('.exe');

// The prepared prefix every run copies; made once (the first wineboot is slow).
export function winePrefixTemplate(programPath) {
  return process.env.ZK_WINE_TEMPLATE ?? join(dirname(programPath), 'wine-template');
}

export const prefixOf = (home) => join(home, 'wine-prefix');
const profileName = () => userInfo().username;

// Where the program's folders lie, as Linux paths.
export function wineFolders(home) {
  const local = join(home, 'AppData', 'Local');
  return {
    localAppData: local,
    roamingAppData: join(home, 'AppData', 'Roaming'),
    documents: join(home, 'Documents'),
    desktop: join(home, 'Desktop'),
    browserProgram: join(local, 'Google', 'Chrome', 'Application', 'chrome.exe'),
  };
}

// The path the Windows program sees for a Linux path: inside the home through the
// profile folder on C:, anywhere else through Wine's Z: drive.
export function nativePath(home, path) {
  const user = `C:\\users\\${profileName()}`;
  if (path === home) return user;
  if (path.startsWith(home + '/')) return user + '\\' + path.slice(home.length + 1).replaceAll('/', '\\');
  return 'Z:' + path.replaceAll('/', '\\');
}

// The Linux path of a path the Windows program reported.
export function linuxPath(home, native) {
  const user = `c:\\users\\${profileName().toLowerCase()}`;
  const lower = native.toLowerCase();
  if (lower === user || lower.startsWith(user + '\\'))
    return join(home, ...native.slice(user.length + 1).split('\\').filter(Boolean));
  if (/^z:\\/i.test(native)) return '/' + native.slice(3).replaceAll('\\', '/');
  if (/^c:\\/i.test(native)) return join(prefixOf(home), 'drive_c', ...native.slice(3).split('\\'));
  return native;
}

export function prepareWineHome(home, programPath) {
  const template = winePrefixTemplate(programPath);
  execFileSync(join(windowsTests, 'prepare-wine.sh'), [template], { stdio: 'inherit' });
  execFileSync(join(windowsTests, 'new-prefix.sh'), [template, prefixOf(home), home]);
}

export async function installWineBrowser(home, fakeBrowserPath) {
  const target = wineFolders(home).browserProgram;
  await mkdir(dirname(target), { recursive: true });
  await copyFile(fakeBrowserPath, target);
}

export function wineEnvironment(home, browserDir, extra) {
  const env = {
    HOME: home,
    WINEPREFIX: prefixOf(home),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=',
    // Wine itself is found on the Linux PATH; the Windows side has its own search path.
    PATH: process.env.PATH,
    FAKE_BROWSER_DIR: nativePath(home, browserDir),
    LANG: 'C.UTF-8',
    ...extra,
  };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete env[k];
  return env;
}

// The command that starts a Windows program. A program inside a test home is named
// by the path the program itself uses (C:\users\...), as a shortcut would start it;
// through Z: it would be another path to the same file.
export function wineCommand(program, args) {
  const home = homeOf(program);
  return { program: 'wine', args: [home ? nativePath(home, program) : program, ...args] };
}

// The test home that holds a path: the nearest folder above it with a Wine prefix.
function homeOf(path) {
  for (let dir = dirname(path); dir !== dirname(dir); dir = dirname(dir))
    if (existsSync(prefixOf(dir))) return dir;
  return null;
}

// Pids of the Wine processes of the home's prefix running `path` (a Linux path).
// Wine shows a process's Windows or Linux program path as its first argument.
export function winePidsOf(path) {
  const home = homeOf(path);
  if (!home) return [];
  const wanted = canonical(path);
  const prefix = `WINEPREFIX=${prefixOf(home)}`;
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (!environ.includes(prefix)) continue;
      const first = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      if (!first.toLowerCase().endsWith(basename(path).toLowerCase())) continue;
      if (canonical(first.startsWith('/') ? first : linuxPath(home, first)) === wanted)
        pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

function canonical(path) {
  try {
    return realpathSync(path).toLowerCase();
  } catch {
    return path.toLowerCase();
  }
}

// Ends the prefix's wineserver (and with it every process left in the prefix).
export function stopWine(home) {
  if (!existsSync(prefixOf(home))) return;
  spawnSync('wineserver', ['-k'], { env: { ...process.env, WINEPREFIX: prefixOf(home) } });
}

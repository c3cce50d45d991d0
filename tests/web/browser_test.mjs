// The web game in a real browser: Debian's chromium, headless, with WebGL 2 through SwiftShader,
// driven by playwright-core (which runs that chromium and never downloads one). The page is loaded from
// the local static server; the test waits for the first frame, taps with touch events through the
// consent notice, the splash screen and the menus into school-driving level 1, drives with two touches
// at once (pedal and wheel), checks that the canvas shows the level (not blank, not the menu), reloads
// the page and finds the coin balance it left. On the way: the narration is the spoken recordings, a
// tapped name field opens the phone's keyboard (the page's hidden input) and takes what is typed
// there, web addresses open in a new tab (http and https only), a render scale in the address draws the
// 3D view at that share of the canvas, and with the server gone and the browser offline a reload still
// starts the game from the service worker's copy.
//
// usage: node browser_test.mjs SITE_FOLDER [--shots DIR]
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
if (site && !existsSync(path.join(site, 'stopline_web.wasm'))) {
  console.log(`FAIL: ${site}/stopline_web.wasm is missing: build the browser build first (cmake --preset web && cmake --build --preset web)`);
  console.log('0 passed, 1 failed');
  process.exit(1);
}
if (!site) {
  console.log('usage: node browser_test.mjs SITE_FOLDER [--shots DIR]');
  process.exit(2);
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log(`ok   ${what}`); }
  else { failed++; console.log(`FAIL ${what}${detail ? ': ' + detail : ''}`); }
  return ok;
}

// ---- the local server
const server = spawn('python3', [path.join(here, '../../scripts/web_serve.py'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
    if (m) resolve(m[1]);
  });
  server.on('exit', () => reject(new Error('the server stopped')));
  setTimeout(() => reject(new Error('the server did not start')), 10000);
});

const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
const profile = mkdtempSync(path.join(tmpdir(), 'stopline-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath, headless: true, args, viewport: { width: 1280, height: 720 }, hasTouch: true,
});
const page = context.pages()[0] || await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
const cdp = await context.newCDPSession(page);

const state = (object = '') => page.evaluate((o) => JSON.parse(Module.ccall('stopline_web_describe', 'string', ['string'], [o])), object);
const sleep = (ms) => page.waitForTimeout(ms);
const centre = (r) => ({ x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 });
const canvasBox = () => page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return { x: b.left, y: b.top }; });

// Touch points in canvas CSS pixels; CDP wants every finger still down in each event.
async function touch(type, points) {
  const box = await canvasBox();
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p) => ({ x: box.x + p.x, y: box.y + p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
async function tap(p) {
  await touch('touchStart', [{ ...p, id: 1 }]);
  await sleep(80);
  await touch('touchEnd', []);
}

// A small grey-level picture of the canvas: 64 x 36 samples.
const picture = () => page.evaluate(() => {
  const src = document.getElementById('canvas');
  const c = document.createElement('canvas');
  c.width = 64; c.height = 36;
  const g = c.getContext('2d');
  g.drawImage(src, 0, 0, 64, 36);
  const d = g.getImageData(0, 0, 64, 36).data, out = [];
  for (let i = 0; i < d.length; i += 4) out.push((d[i] + d[i + 1] + d[i + 2]) / 3);
  return out;
});
const spread = (p) => { const m = p.reduce((a, b) => a + b, 0) / p.length; return Math.sqrt(p.reduce((a, b) => a + (b - m) ** 2, 0) / p.length); };
const difference = (a, b) => a.reduce((s, v, i) => s + Math.abs(v - b[i]), 0) / a.length;

async function firstFrame() {
  const t0 = Date.now();
  await page.waitForFunction(() => window.stoplineFrames > 0, null, { timeout: 120000 });
  return Date.now() - t0;
}

try {
  // ---- first visit: load, consent, splash, menus, level 1
  const t0 = Date.now();
  await page.goto(url);
  await firstFrame();
  const firstFrameMs = Date.now() - t0;
  check(true, `first frame after ${firstFrameMs} ms`);
  const startCoins = (await state()).coins;
  // The narration speaks: every voice clip has its spoken recording in the page's data.
  const clips = (await state('?clips')).clips;
  check(clips.voices > 0 && clips.spoken === clips.voices, 'every voice clip is spoken from its recording',
        `${clips.spoken} of ${clips.voices} (first without: ${clips.firstMissing})`);

  // A text field tapped with a finger: the page's hidden input takes the focus (the phone's keyboard
  // opens), its typing is the field's text; Enter keeps it, Escape drops what was typed since.
  const player = '/Canvas/SettingsPanel/ProfilePage/PlayerPage';
  let nameTyped = false;
  async function typeName() {
    nameTyped = true;
    await sleep(1000);  // the page's entrance settles
    // The name waits for an avatar: tapped until it shows as chosen (a slow frame may miss a tap).
    for (let i = 0; i < 5 && !(await state(`${player}/Avatar2/Chosen`)).rect; ++i) {
      const avatar = await state(`${player}/Avatar2`);
      if (avatar.rect) await tap(centre(avatar.rect));
      await sleep(600);
    }
    const field = (await state(`${player}/NameBar`)).rect;
    if (!check(!!field, 'the profile shows its name field')) return;
    let focused = null, taps = 0;
    while (taps < 4 && focused !== 'keyboard') {
      await tap(centre(field));
      ++taps;
      await sleep(500);
      focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
    }
    check(focused === 'keyboard' && (await state()).nativeField, 'a tap on the name field opens the on-screen keyboard',
          `focus on "${focused}" after ${taps} taps; ${JSON.stringify(await state(`${player}/Avatar2/Chosen`))}`);
    await page.keyboard.type('Ada Lovelace Byron Jr');  // longer than the field's 16 characters
    await sleep(200);
    await page.keyboard.press('Enter');
    await sleep(300);
    const after = await state(`${player}/NameBar`);
    const closed = await page.evaluate(() => document.activeElement && document.activeElement.id);
    check(after.text === 'Ada Lovelace Byr' && !after.nativeField && closed !== 'keyboard',
          'the keyboard\'s text reaches the field within its limit and Enter closes it', `"${after.text}", focus on ${closed}`);
    await tap(centre(field));
    await sleep(300);
    await page.keyboard.press('Backspace');
    await page.keyboard.type('zz');
    await page.keyboard.press('Escape');
    await sleep(300);
    const dropped = await state(`${player}/NameBar`);
    check(dropped.text === 'Ada Lovelace Byr' && !dropped.nativeField, 'Escape on the keyboard drops what was typed', `"${dropped.text}"`);
  }

  let menuPicture = null, reached = false;
  // The first of these that shows is the next tap (a first visit also asks for the player's profile).
  const route = ['SchoolLevel1', 'SchoolDrivingButton', 'NextButton', '/Canvas/SettingsPanel/ProfilePage/FlagPage/DoneButton',
                 '/Canvas/SettingsPanel/ProfilePage/PlayerPage/SaveButton', 'PlayButton', 'AcceptButton'];
  for (let step = 0; step < 120 && !reached; ++step) {
    let s = await state();
    if (s.scene === 'School_car_driving') { reached = true; break; }
    if (s.modal) {  // the consent form, or an ad: its button shows after a moment
      await sleep(600);
      s = await state();
      if (s.modal) await tap(centre(s.modalButton));
      await sleep(400);
      continue;
    }
    let tapped = false;
    for (const name of route) {
      const t = await state(name);
      if (!t.rect || t.modal) continue;
      if (name.endsWith('PlayerPage/SaveButton') && !nameTyped) await typeName();
      if (name === 'PlayButton' && !menuPicture) {
        await sleep(1500);  // the menu's entrance settles
        menuPicture = await picture();
        if (shots) await page.screenshot({ path: path.join(shots, 'menu.png') });
        if ((await state()).modal) break;
      }
      await tap(centre(t.rect));
      tapped = true;
      await sleep(700);
      break;
    }
    if (!tapped) await sleep(500);
  }
  check(reached, 'touch taps lead through consent, splash and the menus into school-driving level 1', JSON.stringify(await state()));
  check(menuPicture !== null && spread(menuPicture) > 8, 'the menu was drawn');

  if (reached) {
    // The level's start: the intro, the engine, the seatbelt. Tap on as a careful player does until the
    // pedal shows.
    const onward = ['Skip', 'enginesound', 'ok', 'startengine', 'Seatbelt'];
    for (let i = 0; i < 80 && !(await state('/Canvas/playerbtn/gas')).rect; ++i) {
      const s = await state('?buttons');
      if (s.modal) { await sleep(600); const m = await state(); if (m.modal) await tap(centre(m.modalButton)); continue; }
      const next = s.buttons.find((b) => b.ops.some((op) => onward.includes(op)));
      if (next) await tap(centre(next.rect));
      await sleep(500);
    }
    // A hidden tab is the game's application pause: game time stands still until the tab shows again.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const hiddenAt = await state();
    await sleep(1500);
    const stillHidden = await state();
    await setHidden(false);
    await sleep(1500);
    const shown = await state();
    check(hiddenAt.paused && stillHidden.time === hiddenAt.time && !shown.paused && shown.time > stillHidden.time,
          'a hidden tab pauses the game and showing it resumes', `${hiddenAt.time} ${stillHidden.time} ${shown.time}`);
    const paused = (await state('?run')).runEvents;
    check(paused.includes('pause 1') && paused.includes('pause 0'), 'the level\'s run records the pause, for its replay',
          paused.slice(-4).join(' | '));
    // Coming back may bring the app-open ad: close it as a player does once its button shows.
    for (let i = 0; i < 20 && (await state()).modal; ++i) {
      await sleep(600);
      const m = await state();
      if (m.modal) await tap(centre(m.modalButton));
    }
    check(!(await state()).modal, 'an ad shown on return can be closed with a tap');
    const gas = (await state('/Canvas/playerbtn/gas')).rect;
    const wheel = (await state('/Canvas/playerbtn/wheel')).rect;
    check(gas && wheel, 'the level shows its pedal and wheel');
    if (gas && wheel) {
      // Both thumbs: the pedal held the whole time while the wheel is turned a little each way.
      const g = centre(gas), w = centre(wheel);
      await touch('touchStart', [{ ...g, id: 1 }]);
      await touch('touchStart', [{ ...g, id: 1 }, { ...w, id: 2 }]);
      const t1 = Date.now();
      let frames0 = (await state()).frames;
      const costs = [];
      for (let k = 0; k < 40; ++k) {
        const dx = 30 * Math.sin(k / 6);
        await touch('touchMove', [{ ...g, id: 1 }, { x: w.x + dx, y: w.y, id: 2 }]);
        await sleep(100);
        if (k % 8 === 7) { const s = await state(); costs.push(`${s.drawMs.toFixed(0)}/${s.audioMs.toFixed(0)}`); }
      }
      console.log(`     draw/sound ms of sampled frames: ${costs.join(' ')}`);
      const frames = (await state()).frames - frames0, seconds = (Date.now() - t1) / 1000;
      await touch('touchEnd', [{ ...g, id: 1 }]);
      await touch('touchEnd', []);
      const fingers = (await state('?run')).runEvents;
      const downs = new Set(fingers.filter((l) => /^down#\d+ /.test(l)).map((l) => l.split(' ')[0]));
      check(downs.size >= 2 && fingers.some((l) => /^move#\d+ /.test(l)), 'the run records each finger as itself',
            [...downs].join(' '));
      console.log(`     driving: ${frames} frames in ${seconds.toFixed(1)} s (${(1000 * seconds / Math.max(1, frames)).toFixed(1)} ms a frame)`);
      // Figures (not checks): the frame time of the level left alone, and the game's memory.
      const f0 = await page.evaluate(() => window.stoplineFrames), w0 = Date.now();
      await sleep(5000);
      const f1 = await page.evaluate(() => window.stoplineFrames), w1 = Date.now();
      const heapMb = await page.evaluate(() => Module.HEAPU8.length / 1048576);
      const scaled = await state();
      console.log(`     level left alone: ${f1 - f0} frames in ${((w1 - w0) / 1000).toFixed(1)} s ` +
                  `(${((w1 - w0) / Math.max(1, f1 - f0)).toFixed(1)} ms a frame); WebAssembly memory ${heapMb.toFixed(0)} MB; ` +
                  `3D view at ${scaled.renderScale} of ${scaled.canvasSize.join('x')} (chosen by the game)`);
      const levelPicture = await picture();
      if (shots) await page.screenshot({ path: path.join(shots, 'level.png') });
      check(spread(levelPicture) > 8, 'the level is drawn (not a blank canvas)', `spread ${spread(levelPicture).toFixed(1)}`);
      check(menuPicture && difference(levelPicture, menuPicture) > 6, 'the level looks different from the menu',
            menuPicture ? `mean difference ${difference(levelPicture, menuPicture).toFixed(1)}` : '');
      const drove = await state();
      console.log(`     coins: ${startCoins} at the start, ${drove.coins} after driving`);
      // ---- web addresses: a new tab for http and https, nothing for any other scheme
      const opened = [];
      const onPage = (p) => opened.push(p);
      context.on('page', onPage);
      const addresses = [[`${url}icon.svg`, true], ['javascript:alert(document.domain)', false],
                         ['file:///etc/passwd', false], ['data:text/html,hello', false], ['ftp://127.0.0.1/x', false]];
      for (const [address, opens] of addresses) {
        const before = opened.length;
        const said = await page.evaluate((u) => Module.ccall('stopline_web_open_url', 'number', ['string'], [u]), address);
        await sleep(700);
        const tab = opened.length > before ? opened[opened.length - 1] : null;
        check(opens ? said === 1 && tab && tab.url() === address : said === 0 && !tab,
              `${address} ${opens ? 'opens in a new tab' : 'is refused'}`, `said ${said}, ${opened.length - before} new tabs`);
      }
      context.off('page', onPage);
      for (const p of opened) await p.close();

      // ---- the saved game outlives the page (loaded again with the 3D view at half its pixels)
      await sleep(2500);  // within a second to the store, then copied to IndexedDB
      await page.goto(`${url}?scale=0.5`);
      await firstFrame();
      const again = await state();
      check(again.coins === drove.coins && again.coins !== 0, 'after a reload the coin balance is still there', `${again.coins} vs ${drove.coins}`);
      const half = again.canvasSize.map((v) => Math.round(v * 0.5));
      check(again.renderScale === 0.5 && again.sceneSize[0] === half[0] && again.sceneSize[1] === half[1],
            '?scale=0.5 draws the 3D view at half the canvas\'s pixels', `${again.renderScale}: ${again.sceneSize} of ${again.canvasSize}`);
    }
  }
  check(errors.length === 0, 'no errors in the page', errors.slice(0, 3).join(' | '));

  // ---- offline: with the server gone and the browser offline, the game starts from its cached copy
  if (reached) {
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 100; ++i) {
        const c = await caches.open('stopline-v1');
        const names = (await c.keys()).map((r) => new URL(r.url).pathname.split('/').pop());
        if (['stopline_web.js', 'stopline_web.wasm', 'stopline_web.data', 'index.html'].every((f) => names.includes(f))) return true;
        await new Promise((r) => setTimeout(r, 200));
      }
      return false;
    });
    check(cached, 'the service worker keeps the game\'s files');
    const coins = (await state()).coins;
    server.kill();
    await context.setOffline(true);
    const offlineErrors = [];
    page.on('pageerror', (e) => offlineErrors.push(e.message));
    await page.reload();
    await firstFrame();
    await sleep(1000);
    const offline = await state();
    check(offline.frames > 10 && offline.coins === coins && offlineErrors.length === 0,
          'offline, a reload starts the game from the cache with the saved game', `${offline.frames} frames, ${offline.coins} coins, ${offlineErrors[0] || ''}`);
    await context.setOffline(false);
  }
} catch (e) {
  check(false, 'the browser test ran to its end', e.stack || String(e));
} finally {
  await context.close().catch(() => {});
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

// The review page in the system Chromium: a run folder made by review_fixture,
// opened as a file:// page, exercised the way a person would.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const FIXTURE = process.env.KADREL_REVIEW_FIXTURE;
// The kadrel program for the real draft run; that part is skipped when it is not built.
const PROGRAM = process.env.KADREL_PROGRAM && fs.existsSync(process.env.KADREL_PROGRAM)
  ? process.env.KADREL_PROGRAM : undefined;
const ARTEFACTS = process.env.KADREL_BROWSER_ARTEFACTS;
const CHROMIUM = '/usr/bin/chromium';
const BRIEF = 'Morning coffee routine · กาแฟยามเช้าแบบง่าย ๆ';
const HOSTILE_BRIEF = '</script><script>window.pwned=1</script>';
const REAL_BRIEF = 'Morning coffee routine · กาแฟยามเช้า — add captions and trim the intro';
const PLATFORM_NAMES = ['Instagram', 'TikTok', 'Facebook', 'YouTube', 'X'];
const WIDE = { width: 1440, height: 900 };
const PHONE = { width: 390, height: 844 };
// The page's timers run on a paused clock in the copy test, moved on by hand.
const CLOCK_START = new Date('2030-01-01T00:00:00Z');
const CLOCK_PAUSE = new Date('2030-01-01T00:10:00Z');

let scratch;
let context;
let mainRun;
let hostileRun;
let realRun;
let longRun;
const LONG_BRIEF = 'A very long brief for the morning coffee routine that keeps going · '.repeat(6) +
  'กาแฟยามเช้าแบบง่าย ๆ สำหรับคนทำงานที่อยากเริ่มวันใหม่อย่างสดชื่น';

/** A draft run of the program itself on two small generated inputs; returns the run folder. */
function makeRealRun() {
  const inputs = fs.mkdtempSync(path.join(scratch, 'inputs-'));
  // The ffmpeg the program itself would run, as review_fixture finds it.
  const tool = execFileSync(FIXTURE, ['--tool', 'ffmpeg'], { encoding: 'utf8' }).trim();
  const ffmpeg = (...args) => execFileSync(tool, ['-nostdin', '-v', 'error', '-y', ...args]);
  const reference = path.join(inputs, 'reference.mp4');
  const footage = path.join(inputs, 'footage.mp4');
  ffmpeg('-f', 'lavfi', '-i', 'testsrc2=size=320x180:rate=30:duration=3', '-f', 'lavfi', '-i',
    'color=c=0x4f46e5:size=320x180:rate=30:duration=3', '-filter_complex', '[0:v][1:v]concat=n=2:v=1:a=0[v]',
    '-map', '[v]', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', reference);
  ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=30:duration=8', '-f', 'lavfi', '-i',
    'sine=frequency=440:sample_rate=48000:duration=8', '-c:v', 'libx264', '-preset', 'ultrafast',
    '-pix_fmt', 'yuv420p', '-c:a', 'aac', footage);
  const output = path.join(scratch, 'output');
  fs.mkdirSync(output);
  const printed = execFileSync(PROGRAM, ['--preview', REAL_BRIEF, output, reference, footage],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return fs.realpathSync(printed.toString().trim());
}

/** Makes a run folder with review_fixture and returns its canonical path. */
function makeRun(name, brief, ...options) {
  const folder = path.join(scratch, name);
  execFileSync(FIXTURE, [folder, brief, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  return fs.realpathSync(folder);
}

before(async () => {
  assert.ok(FIXTURE, 'KADREL_REVIEW_FIXTURE must name the review_fixture program (ctest sets it)');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrel-review-'));
  mainRun = makeRun('Kadrel-1', BRIEF);
  hostileRun = makeRun('Kadrel-2', HOSTILE_BRIEF, '--bare');
  longRun = makeRun('Kadrel-3', LONG_BRIEF);
  fs.rmSync(path.join(hostileRun, 'TikTok', 'TikTok.mp4'));
  if (PROGRAM) realRun = makeRealRun();
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--allow-file-access-from-files'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(scratch, 'profile-')), {
    executablePath: CHROMIUM,
    args,
    viewport: WIDE,
  });
  if (ARTEFACTS) fs.mkdirSync(ARTEFACTS, { recursive: true });
});

after(async () => {
  await context?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

/**
 * Opens Review.html of a run folder and records every request the page makes.
 * close() fails the test when any of them left the run folder.
 */
async function openReview(run, { fragment = '', viewport = WIDE, beforeLoad } = {}) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.route(/^(?!file:)/, (route) => route.abort());
  if (beforeLoad) await beforeLoad(page);
  await page.goto(pathToFileURL(path.join(run, 'Review.html')).href + fragment);
  const close = async () => {
    await page.close();
    assert.deepEqual(errors, [], 'the page script threw');
    const outside = requests.filter((address) => !insideFolder(address, run));
    assert.deepEqual(outside, [], 'requests outside the run folder');
    return requests;
  };
  return { page, close };
}

function insideFolder(address, folder) {
  const parsed = new URL(address);
  if (parsed.protocol !== 'file:' || parsed.host !== '') return false;
  const local = path.resolve(decodeURIComponent(parsed.pathname));
  return local.startsWith(folder + path.sep);
}

const text = (page, selector) => page.locator(selector).textContent();
const pressedOf = (page, selector) =>
  page.locator(selector).evaluateAll((elements) => elements.map((e) => e.getAttribute('aria-pressed')));
const metadataLoaded = (page) =>
  page.waitForFunction(() => document.getElementById('preview').readyState >= 1);
const videoSource = (page) => page.locator('#preview').evaluate((video) => video.getAttribute('src'));

async function screenshot(page, name) {
  if (!ARTEFACTS) return;
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(ARTEFACTS, name), fullPage: true, animations: 'disabled' });
}

describe('review page', () => {
  test('shows the run data with Instagram chosen first', async () => {
    const { page, close } = await openReview(mainRun);
    await metadataLoaded(page);
    assert.equal(await text(page, '#title'), BRIEF);
    assert.equal(await page.locator('#title').getAttribute('title'), BRIEF);
    assert.equal(await text(page, '#memory'), 'Local review');
    assert.equal(await text(page, '#reference'), 'Reference • 9.50s • 3 shots');
    assert.deepEqual(await page.locator('button.platform').allTextContents(),
      ['Instagram', 'TikTok', 'Facebook', 'YouTube', 'X']);
    assert.deepEqual(await pressedOf(page, 'button.platform'), ['true', 'false', 'false', 'false', 'false']);
    assert.equal(await text(page, '#dimensions'), '1080 × 1920');
    assert.equal(await text(page, '#count'), '3 clips');
    assert.equal(await text(page, '#script'),
      'Start with the reveal.\nShow the main moment for ' + BRIEF + '. Save this for later.');
    assert.equal(await text(page, '#edit'), 'Reels · visual payoff first, then a saveable detail and loop back');
    assert.deepEqual(await page.locator('#clip option').allTextContents(),
      ['shot-00.mp4 · 0.00s', 'shot-01.mp4 · 2.53s', 'shot-02.mp4 · 5.03s']);
    assert.deepEqual(await page.locator('#timeline button').evaluateAll((buttons) =>
      buttons.map((b) => [b.textContent, b.title, b.getAttribute('aria-label')])), [
      ['00', 'shot-00.mp4 · 0.00s', 'shot-00.mp4 · 0.00s'],
      ['01', 'shot-01.mp4 · 2.53s', 'shot-01.mp4 · 2.53s'],
      ['02', 'shot-02.mp4 · 5.03s', 'shot-02.mp4 · 5.03s'],
    ]);
    assert.deepEqual(await pressedOf(page, '#timeline button'), ['true', 'false', 'false']);
    assert.equal(await text(page, '#trim'), 'Source 1   ·   9.04s → 11.57s');
    assert.equal(await text(page, '#timing'), '0.00s / 7.30s');
    assert.equal(await videoSource(page), 'Instagram/Instagram.mp4');
    assert.equal(await page.locator('#mp4').getAttribute('href'), 'Instagram/Instagram.mp4');
    assert.equal(await page.locator('#mp4').getAttribute('download'), 'Instagram.mp4');
    assert.equal(await page.locator('#versions').isVisible(), false);
    assert.equal(await page.locator('#srt').isVisible(), false);
    assert.equal(await page.locator('#srt').getAttribute('href'), null);
    assert.equal(await page.locator('#problem').isVisible(), false);
    assert.equal(await page.locator('#overlay').isVisible(), false);
    await close();
  });

  test('timeline buttons are as wide as their cuts are long', async () => {
    const { page, close } = await openReview(mainRun);
    const durations = [2.533333, 2.5, 2.266667];
    const widths = await page.locator('#timeline button').evaluateAll((buttons) =>
      buttons.map((b) => b.getBoundingClientRect().width));
    const total = widths.reduce((a, b) => a + b, 0);
    const sum = durations.reduce((a, b) => a + b, 0);
    durations.forEach((duration, i) => assert.ok(Math.abs(widths[i] - (total * duration) / sum) < 1,
      `clip ${i}: ${widths[i]} px of ${total}`));
    const timelineHeight = await page.locator('#timeline').evaluate((t) => t.getBoundingClientRect().height);
    assert.equal(timelineHeight, 34);
    // A clip narrower than 24 px keeps its button but not its number.
    const narrow = await page.locator('#timeline button').first().evaluate((button) => {
      button.style.flexGrow = '0.05';
      return [button.getBoundingClientRect().width, getComputedStyle(button.querySelector('span')).display];
    });
    assert.ok(narrow[0] < 24, `${narrow[0]} px`);
    assert.equal(narrow[1], 'none');
    assert.equal(await page.locator('#timeline button span').nth(1).evaluate((s) => getComputedStyle(s).display),
      'inline');
    await close();
  });

  test('jumping to the second cut seeks into it and highlights it', async () => {
    const { page, close } = await openReview(mainRun);
    await metadataLoaded(page);
    const seeked = page.locator('#preview').evaluate((video) =>
      new Promise((resolve) => video.addEventListener('seeked', resolve, { once: true })));
    await page.locator('#timeline button').nth(1).click();
    assert.ok(Math.abs(await page.locator('#preview').evaluate((v) => v.currentTime) - 2.533334) < 1e-9);
    await seeked;
    assert.deepEqual(await pressedOf(page, '#timeline button'), ['false', 'true', 'false']);
    assert.equal(await page.locator('#clip').inputValue(), '1');
    assert.equal(await text(page, '#trim'), 'Source 1   ·   1.04s → 3.54s');
    const [left, duration] = await page.locator('#preview').evaluate((video) =>
      [parseFloat(document.getElementById('cursor').style.left), video.duration]);
    assert.ok(Math.abs(left - (2.533334 / duration) * 100) < 1e-3, `cursor at ${left}%`);

    await page.locator('#clip').selectOption('2');
    assert.ok(Math.abs(await page.locator('#preview').evaluate((v) => v.currentTime) - 5.033334) < 1e-9);
    assert.deepEqual(await pressedOf(page, '#timeline button'), ['false', 'false', 'true']);
    assert.equal(await text(page, '#trim'), 'Source 1   ·   5.22s → 7.48s');
    await close();
  });

  test('switching platforms shows each channel, its versions and its clips', async () => {
    const { page, close } = await openReview(mainRun);
    await page.getByRole('button', { name: 'TikTok' }).click();
    assert.deepEqual(await pressedOf(page, 'button.platform'), ['false', 'true', 'false', 'false', 'false']);
    assert.equal(await text(page, '#count'), '2 clips');
    assert.equal(await text(page, '#post'), BRIEF + ' — What did you notice first? Tell me in the comments.');
    assert.equal(await videoSource(page), 'TikTok/TikTok.mp4');
    assert.equal(await text(page, '#trim'), 'Source 2   ·   0.00s → 1.50s');
    // A second click on the chosen platform changes nothing.
    await page.locator('#timeline button').nth(1).click();
    await page.getByRole('button', { name: 'TikTok' }).click();
    assert.deepEqual(await pressedOf(page, '#timeline button'), ['false', 'true']);

    await page.getByRole('button', { name: 'X', exact: true }).click();
    assert.equal(await text(page, '#count'), '1 clip');
    assert.equal(await text(page, '#dimensions'), '1280 × 720');
    const [buttonWidth, timelineWidth] = await page.locator('#timeline').evaluate((t) =>
      [t.querySelector('button').getBoundingClientRect().width, t.getBoundingClientRect().width]);
    assert.equal(buttonWidth, timelineWidth);
    assert.equal(await page.locator('#timeline button').textContent(), '00');

    await page.getByRole('button', { name: 'YouTube' }).click();
    await metadataLoaded(page);
    assert.equal(await page.locator('#versions').isVisible(), true);
    assert.deepEqual(await pressedOf(page, '#versions button'), ['false', 'true']);
    assert.equal(await videoSource(page), 'YouTube/Captioned.mp4');
    assert.equal(await page.locator('#mp4').getAttribute('download'), 'YouTube-Captioned.mp4');
    assert.equal(await page.locator('#srt').isVisible(), true);
    assert.equal(await page.locator('#srt').getAttribute('href'), 'YouTube/Overlay.srt');
    assert.equal(await text(page, '#overlay'), 'Open on the finished cup');
    await page.locator('#timeline button').nth(1).click();
    assert.equal(await text(page, '#overlay'), 'เทนมช้า ๆ ให้เป็นลาย');
    await page.locator('#timeline button').nth(2).click();
    assert.equal(await page.locator('#overlay').isVisible(), false);

    // The clean version loads at the current time.
    const before = await page.locator('#preview').evaluate((v) => v.currentTime);
    await page.locator('#clean').click();
    assert.deepEqual(await pressedOf(page, '#versions button'), ['true', 'false']);
    assert.equal(await videoSource(page), 'YouTube/YouTube.mp4');
    assert.equal(await page.locator('#mp4').getAttribute('download'), 'YouTube.mp4');
    await metadataLoaded(page);
    await page.waitForFunction((t) => Math.abs(document.getElementById('preview').currentTime - t) < 1e-6, before);
    assert.deepEqual(await pressedOf(page, '#timeline button'), ['false', 'false', 'true']);

    await page.getByRole('button', { name: 'Instagram' }).click();
    assert.equal(await page.locator('#versions').isVisible(), false);
    assert.equal(await page.locator('#srt').getAttribute('href'), null);
    assert.equal(await videoSource(page), 'Instagram/Instagram.mp4');
    await close();
  });

  test('the lesson list, its media and its article links', async () => {
    const { page, close } = await openReview(mainRun);
    assert.equal(await page.locator('#guide').isVisible(), false);
    await page.getByRole('button', { name: 'CapCut guide' }).click();
    assert.equal(await page.locator('#guide').isVisible(), true);
    assert.equal(await page.locator('#drafts').isVisible(), false);
    assert.deepEqual(await pressedOf(page, '.tabs button'), ['false', 'false', 'true']);
    assert.deepEqual(await page.locator('#step option').allTextContents(), [
      '1 / 6   ·   Import', '2 / 6   ·   Trim', '3 / 6   ·   Query string',
      '4 / 6   ·   Other host', '5 / 6   ·   Space in media', '6 / 6   ·   Missing media',
    ]);

    const picture = page.locator('#lesson img');
    await page.waitForFunction(() => document.querySelector('#lesson img')?.complete);
    assert.ok(await picture.evaluate((img) => img.naturalWidth) > 0, 'the lesson picture loads');
    assert.equal(await picture.getAttribute('alt'), '1 / 6   ·   Import illustration');
    assert.equal(await picture.getAttribute('src'), 'Guide/import.jpg');
    assert.equal(await page.locator('#source').isVisible(), true);
    assert.equal(await page.locator('#source').getAttribute('href'),
      'https://www.capcut.com/resource/capcut-desktop-tutorial');
    assert.equal(await text(page, '#source'), 'Open CapCut article online ↗');
    assert.equal(await page.locator('#source').getAttribute('rel'), 'noopener noreferrer');
    assert.equal(await text(page, '#tip'), 'Create a project and choose Media > Import.\n'
      + 'Select numbered shots from one platform folder.\nSkip the combined MP4 to avoid duplicate shots.');
    await screenshot(page, 'review-guide-wide.png');

    // A lesson clip; starting it pauses the draft preview, and starting the draft pauses it.
    await page.locator('#step').selectOption('1');
    assert.equal(await page.locator('#lesson video').getAttribute('src'), 'Guide/trim.mp4');
    assert.equal(await page.locator('#tip').isVisible(), false);
    assert.equal(await page.locator('#source').getAttribute('href'),
      'https://www.capcut.com/features/how-to-split-a-video-capcut-workflow');
    await page.locator('#preview').evaluate((v) => v.play());
    await page.locator('#lesson video').evaluate((v) => v.play());
    assert.equal(await page.locator('#preview').evaluate((v) => v.paused), true);
    await page.locator('#preview').evaluate((v) => v.play());
    assert.equal(await page.locator('#lesson video').evaluate((v) => v.paused), true);
    await page.locator('#lesson video').evaluate((v) => v.play());
    await page.getByRole('button', { name: 'Drafts' }).click();
    assert.equal(await page.locator('#lesson video').evaluate((v) => v.paused), true);
    await page.getByRole('button', { name: 'CapCut guide' }).click();

    const rows = [
      // [option, link shown, media selector or null, what]
      ['2', false, '#lesson img', 'a query string hides the link'],
      ['3', false, null, 'another host hides the link; Guide/../x.jpg shows no media'],
      ['4', false, null, 'a javascript: link and Guide/a b.jpg are not shown'],
    ];
    for (const [option, linkShown, media, what] of rows) {
      await page.locator('#step').selectOption(option);
      assert.equal(await page.locator('#source').isVisible(), linkShown, what);
      assert.equal(await page.locator('#source').getAttribute('href'), null, what);
      if (media) assert.equal(await page.locator(media).count(), 1, what);
      else assert.equal(await page.locator('#lesson').evaluate((l) => l.childNodes.length), 0, what);
      assert.equal(await page.locator('#lesson').isVisible(), media !== null, what);
    }
    await page.locator('#step').selectOption('3');
    assert.equal(await text(page, '#instruction'), '<img src=x onerror="window.pwned=2"> shown as text.');

    await page.locator('#step').selectOption('5');
    await page.waitForFunction(() => document.querySelector('#lesson p'));
    assert.equal(await text(page, '#lesson'), 'Media unavailable. Follow the instructions below.');
    assert.equal(await page.locator('#source').isVisible(), true);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    await close();
  });

  test('the Shotcut guide comes first on Linux, with its own lessons and documentation links', async () => {
    const { page, close } = await openReview(mainRun);
    assert.deepEqual(await page.locator('.tabs button').allTextContents(), ['Drafts', 'Shotcut guide', 'CapCut guide']);
    assert.equal(await page.locator('#shotcut-guide').isVisible(), false);
    await page.getByRole('button', { name: 'Shotcut guide' }).click();
    assert.equal(await page.locator('#shotcut-guide').isVisible(), true);
    assert.equal(await page.locator('#guide').isVisible(), false);
    assert.deepEqual(await pressedOf(page, '.tabs button'), ['false', 'true', 'false']);
    assert.equal(await text(page, '#shotcut-steps h2'), 'Shotcut on Linux');
    assert.deepEqual(await page.locator('#shotcut-step option').allTextContents(), [
      '1 / 5   ·   Open', '2 / 5   ·   Trim', '3 / 5   ·   Capcut page', '4 / 5   ·   Query string',
      '5 / 5   ·   Other host',
    ]);
    const picture = page.locator('#shotcut-lesson img');
    await page.waitForFunction(() => document.querySelector('#shotcut-lesson img')?.complete);
    assert.ok(await picture.evaluate((img) => img.naturalWidth) > 0, 'the Shotcut lesson picture loads');
    assert.equal(await picture.getAttribute('src'), 'Guide/shotcut-open.jpg');
    assert.equal(await page.locator('#shotcut-source').getAttribute('href'), 'https://shotcut.org/tutorials/');
    assert.equal(await text(page, '#shotcut-source'), 'Open Shotcut documentation online ↗');
    assert.equal(await page.locator('#shotcut-source').getAttribute('rel'), 'noopener noreferrer');
    assert.ok((await text(page, '#shotcut-instruction')).startsWith('In Shotcut, choose File › Open File…'));
    await screenshot(page, 'review-shotcut-guide.png');

    // Its clip pauses the draft and is paused when the CapCut guide opens.
    await page.locator('#shotcut-step').selectOption('1');
    assert.equal(await page.locator('#shotcut-lesson video').getAttribute('src'), 'Guide/shotcut-trim.mp4');
    assert.equal(await page.locator('#shotcut-source').getAttribute('href'),
      'https://shotcut.org/howtos/keyboard-shortcuts/');
    await page.locator('#preview').evaluate((v) => v.play());
    await page.locator('#shotcut-lesson video').evaluate((v) => v.play());
    assert.equal(await page.locator('#preview').evaluate((v) => v.paused), true);
    await page.getByRole('button', { name: 'CapCut guide' }).click();
    assert.equal(await page.locator('#shotcut-lesson video').evaluate((v) => v.paused), true);
    assert.equal(await page.locator('#step option').count(), 6, 'CapCut keeps its own lessons');
    await page.getByRole('button', { name: 'Shotcut guide' }).click();

    for (const option of ['2', '3', '4']) {
      await page.locator('#shotcut-step').selectOption(option);
      assert.equal(await page.locator('#shotcut-source').isVisible(), false, `option ${option}`);
      assert.equal(await page.locator('#shotcut-source').getAttribute('href'), null, `option ${option}`);
    }
    // Nothing in the Shotcut panel speaks of a Mac.
    const panel = await page.locator('#shotcut-guide').evaluate((element) => element.textContent);
    for (const macWord of ['Mac', '⌘', 'CapCut for']) assert.ok(!panel.includes(macWord), macWord);
    await close();

    // Desktop mode hides its link as it does CapCut's.
    const desktop = await openReview(mainRun, { fragment: '#desktop' });
    await desktop.page.getByRole('button', { name: 'Shotcut guide' }).click();
    assert.equal(await desktop.page.locator('#shotcut-source').isVisible(), false);
    assert.equal(await desktop.page.locator('#shotcut-lesson img').isVisible(), true);
    await desktop.close();
  });

  test('desktop mode hides the download and article links', async () => {
    for (const [fragment, shown] of [['', true], ['#desktop', false]]) {
      const { page, close } = await openReview(mainRun, { fragment });
      await page.getByRole('button', { name: 'YouTube' }).click();
      assert.equal(await page.locator('#mp4').isVisible(), shown, `MP4 link with "${fragment}"`);
      assert.equal(await page.locator('#srt').isVisible(), shown, `Overlay.srt link with "${fragment}"`);
      await page.getByRole('button', { name: 'CapCut guide' }).click();
      assert.equal(await page.locator('#source').isVisible(), shown, `article link with "${fragment}"`);
      assert.equal(await page.locator('#lesson img').isVisible(), true);
      await close();
    }
  });

  test('a hostile brief is shown as text and runs nothing', async () => {
    const { page, close } = await openReview(hostileRun);
    assert.equal(await text(page, '#title'), HOSTILE_BRIEF);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.equal(await page.locator('script').count(), 2);
    assert.equal(await text(page, '#script'),
      'Start with the reveal.\nShow the main moment for ' + HOSTILE_BRIEF + '. Save this for later.');
    assert.equal(await text(page, '#reference'), 'Reference • 9.50s • 1 shot');
    // No guide steps: no guide tab.
    assert.equal(await page.getByRole('button', { name: 'CapCut guide' }).isVisible(), false);
    assert.equal(await page.getByRole('button', { name: 'Shotcut guide' }).isVisible(), false);
    // A draft that cannot play says so, until another one loads.
    await page.getByRole('button', { name: 'TikTok' }).click();
    await page.locator('#problem').waitFor({ state: 'visible' });
    assert.equal(await text(page, '#problem'),
      'Playback unavailable. Check the MP4 in the platform folder or try opening it in QuickTime.');
    await page.getByRole('button', { name: 'Facebook' }).click();
    assert.equal(await page.locator('#problem').isVisible(), false);
    await close();
  });

  test('copy buttons copy, fall back to a selection and reset after 1800 ms', async () => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const copied = await openReview(mainRun, { beforeLoad: (page) => page.clock.install({ time: CLOCK_START }) });
    const page = copied.page;
    await page.clock.pauseAt(CLOCK_PAUSE);
    // Each button's accessible name says which text it copies.
    assert.equal(await page.getByRole('button', { name: 'Copy script', exact: true }).textContent(), 'Copy');
    assert.equal(await page.getByRole('button', { name: 'Copy post text', exact: true }).count(), 1);
    const copy = page.locator('button.copy').first();
    await copy.click();
    await page.waitForFunction(() => document.querySelector('button.copy').textContent === 'Copied');
    assert.equal(await copy.getAttribute('aria-label'), 'Copied script');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await text(page, '#script'));
    await page.clock.runFor(1799);
    assert.equal(await copy.textContent(), 'Copied');
    await page.clock.runFor(1);
    assert.equal(await copy.textContent(), 'Copy');
    assert.equal(await copy.getAttribute('aria-label'), 'Copy script');
    await copied.close();

    const refused = await openReview(mainRun, {
      beforeLoad: async (page) => {
        await page.clock.install({ time: CLOCK_START });
        await page.addInitScript(() => {
          navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
        });
      },
    });
    await refused.page.clock.pauseAt(CLOCK_PAUSE);
    const post = refused.page.locator('button.copy').nth(1);
    await post.click();
    // Off a Mac the hint names Ctrl.
    await refused.page.waitForFunction(() => document.querySelectorAll('button.copy')[1].textContent === 'Press Ctrl+C');
    assert.equal(await refused.page.evaluate(() => window.getSelection().toString()),
      await text(refused.page, '#post'));
    assert.equal(await post.getAttribute('aria-label'), 'Press Ctrl+C to copy post text');
    await refused.page.clock.runFor(1800);
    assert.equal(await post.textContent(), 'Copy');
    await refused.close();
  });

  test('the copy hint names the reader\'s keyboard: ⌘C on a Mac, Ctrl+C elsewhere', async () => {
    const rows = [['MacIntel', 'Press ⌘C'], ['iPhone', 'Press ⌘C'], ['Linux x86_64', 'Press Ctrl+C'], ['Win32', 'Press Ctrl+C']];
    for (const [platform, hint] of rows) {
      const { page, close } = await openReview(mainRun, {
        beforeLoad: (p) => p.addInitScript((name) => {
          Object.defineProperty(Navigator.prototype, 'platform', { get: () => name });
          navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
        }, platform),
      });
      await page.locator('button.copy').first().click();
      await page.waitForFunction(() => document.querySelector('button.copy').textContent.startsWith('Press'));
      assert.equal(await page.locator('button.copy').first().textContent(), hint, platform);
      await close();
    }
  });

  test('phone width: a very long title stops after three lines, the full text stays', async () => {
    const { page, close } = await openReview(longRun, { viewport: PHONE });
    const title = await page.locator('h1').evaluate((h1) => ({
      height: h1.getBoundingClientRect().height,
      line: parseFloat(getComputedStyle(h1).lineHeight),
      full: h1.scrollHeight,
      text: h1.textContent,
      tooltip: h1.title,
    }));
    assert.equal(title.text, LONG_BRIEF);
    assert.equal(title.tooltip, LONG_BRIEF);
    assert.ok(title.height <= 3 * title.line + 1, `three lines at most (${title.height}px, lines of ${title.line}px)`);
    assert.ok(title.height >= 3 * title.line - 1, 'and all three are used');
    assert.ok(title.full > title.height, 'the rest is clamped, not lost');
    await screenshot(page, 'review-phone-long-title.png');
    // Wide windows keep their one line with an ellipsis.
    await page.setViewportSize(WIDE);
    assert.equal(await page.locator('h1').evaluate((h1) => getComputedStyle(h1).whiteSpace), 'nowrap');
    await close();
  });

  test('phone width: a lesson clip\'s own controls leave its caption bar free', async () => {
    const { page, close } = await openReview(mainRun, { viewport: PHONE });
    await page.getByRole('button', { name: 'CapCut guide' }).click();
    await page.locator('#step').selectOption('1');
    await page.waitForFunction(() => document.querySelector('#lesson video')?.classList.contains('fitted'));
    const fit = await page.locator('#lesson video').evaluate((video) => {
      const box = video.getBoundingClientRect();
      const area = document.getElementById('lesson').getBoundingClientRect();
      const scale = Math.min(box.width / video.videoWidth, box.height / video.videoHeight);
      return {
        box, area, picture: video.videoHeight * scale, pictureWidth: video.videoWidth * scale,
        limit: window.innerHeight * 0.35, position: getComputedStyle(video).objectPosition,
      };
    });
    // The picture sits at the top; under it stays room for the controls, whose strip is 72 px high.
    assert.ok(fit.box.height - fit.picture >= 71, `room under the picture (${fit.box.height - fit.picture}px)`);
    assert.ok(fit.box.height <= fit.limit + 1, 'within 35 % of the viewport height');
    assert.ok(fit.box.left >= fit.area.left - 0.5 && fit.box.right <= fit.area.right + 0.5, 'inside the lesson area');
    assert.ok(fit.pictureWidth <= fit.area.width + 0.5);
    assert.equal(fit.position.split(' ')[1], '0%', 'the picture at the top');
    await page.locator('#lesson video').evaluate((v) => v.pause());
    await screenshot(page, 'review-phone-lesson.png');
    await close();
  });

  test('wide windows: two columns, a panel that scrolls on its own, a bounded stage', async () => {
    const { page, close } = await openReview(mainRun, { viewport: WIDE });
    await metadataLoaded(page);
    const layout = await page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const aside = getComputedStyle(document.querySelector('aside'));
      return {
        main: box('main').width,
        player: box('section.player'),
        aside: box('aside'),
        stage: box('.stage').height,
        overflow: aside.overflowY,
        tabs: getComputedStyle(document.querySelector('.tabs')).position,
        titleWraps: getComputedStyle(document.querySelector('h1')).whiteSpace,
      };
    });
    assert.ok(layout.aside.left > layout.player.right, 'side panel beside the video');
    assert.ok(Math.abs(layout.player.width / layout.aside.width - 1.65) < 0.05, 'columns 1.65 : 1');
    assert.equal(layout.stage, 520);
    assert.equal(layout.overflow, 'auto');
    assert.equal(layout.tabs, 'sticky');
    assert.equal(layout.titleWraps, 'nowrap');
    await screenshot(page, 'review-wide.png');

    await page.setViewportSize({ width: 2200, height: 1600 });
    assert.equal(await page.locator('main').evaluate((m) => m.getBoundingClientRect().width), 1500);
    assert.equal(await page.locator('.stage').evaluate((s) => s.getBoundingClientRect().height), 720);
    await page.setViewportSize({ width: 900, height: 500 });
    assert.equal(await page.locator('.stage').evaluate((s) => s.getBoundingClientRect().height), 320);
    assert.equal(await page.locator('aside').evaluate((a) => a.getBoundingClientRect().width), 360);
    await close();
  });

  test('phone width: one column, platform buttons share the row', async () => {
    const { page, close } = await openReview(mainRun, { viewport: PHONE });
    await metadataLoaded(page);
    const layout = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect();
      const buttons = Array.from(document.querySelectorAll('button.platform'));
      return {
        scrollWidth: document.documentElement.scrollWidth,
        player: box(document.querySelector('section.player')),
        aside: box(document.querySelector('aside')),
        brand: box(document.querySelector('.brand')),
        title: box(document.querySelector('h1')),
        widths: buttons.map((b) => box(b).width),
        iconAbove: buttons.every((b) => box(b.querySelector('svg')).bottom <= box(b).top + b.clientHeight / 2 + 2),
        direction: getComputedStyle(buttons[0]).flexDirection,
      };
    });
    assert.ok(layout.scrollWidth <= PHONE.width, `no sideways scrolling (${layout.scrollWidth})`);
    assert.ok(layout.aside.top >= layout.player.bottom, 'side panel below the video');
    assert.equal(Math.round(layout.aside.width), Math.round(layout.player.width));
    assert.ok(layout.title.top >= layout.brand.bottom, 'the title on its own line');
    assert.ok(Math.max(...layout.widths) - Math.min(...layout.widths) < 1, 'equal platform buttons');
    assert.equal(layout.direction, 'column');
    assert.ok(layout.iconAbove, 'icons above the names');
    await screenshot(page, 'review-phone.png');
    await close();
  });

  test('no request leaves the run folder while every part of the page is used', async () => {
    const { page, close } = await openReview(mainRun);
    for (const name of ['TikTok', 'Facebook', 'YouTube', 'X', 'Instagram']) {
      await page.getByRole('button', { name, exact: true }).click();
      await metadataLoaded(page);
    }
    await page.getByRole('button', { name: 'YouTube' }).click();
    await page.locator('#clean').click();
    await page.getByRole('button', { name: 'CapCut guide' }).click();
    for (const option of ['0', '1', '2', '3', '4', '5']) await page.locator('#step').selectOption(option);
    const requests = await close();
    for (const file of ['Review.html', 'YouTube/Captioned.mp4', 'Guide/import.jpg']) {
      assert.ok(requests.some((address) => address.endsWith('/' + file)), `${file} was requested`);
    }
  });
});

describe('review page of a real draft run', { skip: !PROGRAM && 'KADREL_PROGRAM names no built kadrel program' }, () => {
  test('every draft plays and every lesson shows, all from the run folder', async () => {
    const { page, close } = await openReview(realRun);
    assert.equal(await text(page, '#title'), REAL_BRIEF);
    for (const name of PLATFORM_NAMES) {
      await page.getByRole('button', { name, exact: true }).click();
      await metadataLoaded(page);
      assert.equal(await page.locator('#problem').isVisible(), false, `${name} plays`);
      assert.equal(await videoSource(page), `${name}/${name}.mp4`);
      assert.equal(await page.locator('#versions').isVisible(), false, `${name} has only the clean version`);
      const rows = fs.readFileSync(path.join(realRun, name, 'cuts.tsv'), 'utf8').trim().split('\n').length - 1;
      assert.equal(await page.locator('#timeline button').count(), rows, `${name} timeline`);
      assert.equal(await text(page, '#count'), rows === 1 ? '1 clip' : `${rows} clips`);
      assert.equal(await page.locator('#overlay').isVisible(), false);
    }
    await screenshot(page, 'review-real-wide.png');

    // Guide.json holds CapCut's steps and Shotcut's, each naming its editor; each guide's tab shows its own.
    const allSteps = JSON.parse(fs.readFileSync(path.join(realRun, 'Guide.json'), 'utf8'));
    for (const [editor, tab, prefix] of [['capcut', 'CapCut guide', '#'], ['shotcut', 'Shotcut guide', '#shotcut-']]) {
      await page.getByRole('button', { name: tab }).click();
      const steps = allSteps.filter((step) => step.editor === editor);
      assert.ok(steps.length >= 5, `${editor} has its steps in Guide.json`);
      assert.equal(await page.locator(`${prefix}step option`).count(), steps.length);
      for (let i = 0; i < steps.length; i++) {
        await page.locator(`${prefix}step`).selectOption(String(i));
        const what = `${editor} lesson ${steps[i].id}`;
        if (steps[i].media.endsWith('.jpg')) {
          await page.waitForFunction((selector) => document.querySelector(selector)?.complete, `${prefix}lesson img`);
          assert.ok(await page.locator(`${prefix}lesson img`).evaluate((img) => img.naturalWidth) > 0, what);
        } else {
          await page.waitForFunction((selector) => document.querySelector(selector)?.readyState >= 1,
            `${prefix}lesson video`);
        }
        assert.equal(await page.locator(`${prefix}source`).isVisible(), true, `${what} links its editor's page`);
        assert.equal(await text(page, `${prefix}instruction`), steps[i].instruction);
      }
    }
    assert.equal(allSteps.filter((step) => step.editor !== 'capcut' && step.editor !== 'shotcut').length, 0);
    await close();

    const phone = await openReview(realRun, { viewport: PHONE });
    await metadataLoaded(phone.page);
    await screenshot(phone.page, 'review-real-phone.png');
    await phone.close();
  });
});

// What each Shotcut lesson slide shows under its header and above its caption bar,
// keyed by step id: Shotcut's own window as it looks on Linux (Debian's Shotcut
// 22.12 under its dark theme, a window manager's title bar and buttons at the right),
// drawn with the vocabulary of drawing.mjs. The ids, titles and captions come from
// the shotcut rows of assets/guide/lessons.tsv. Coordinates are pixels on the 960×540
// slide; times are seconds into a clip.
import {
  C, see, ease, between, before, after, box, outline, text, moving, layer, arrow, dashes, scene, ticked, wave,
} from './drawing.mjs';

const range = (count) => [...Array(count).keys()];

// Shotcut's dark theme, as its window shows it.
const S = {
  window: '0x323232', // window and panel background
  deep: '0x1E1E1E', // lists, the player's surround
  bar: '0x2A2A2A', // panel title rows
  line: '0x484848', // hairlines
  text: '0xE2E2E2',
  muted: '0x9E9E9E',
  faint: '0x6E6E6E',
  title: '0x86ABD9', // the window manager's title bar
  titleText: '0xFFFFFF',
  selection: '0x1F6E8C', // chosen rows and menu items
  track: '0x606023', // the current track's header
  audio: '0x1A6A87', // a clip's audio half
  waveform: '0x4FA3C4',
  chosen: '0xE53935', // the outline of a selected clip
  button: '0x3C3C3C',
};

/** The window manager's title bar over a window: its title centred, buttons at the right. */
const titleBar = ({ x, y, w, title }) => [
  box({ x, y, w, h: 22, colour: S.title }),
  box({ x: x + 6, y: y + 5, w: 12, h: 12, colour: '0x2B4F7A' }),
  text({ words: title, centre: x + Math.trunc(w / 2), y: y + 4, size: 12, colour: S.titleText, font: 'bold' }),
  ['–', '□', '×'].map((glyph, i) => {
    const left = x + w - 54 + i * 17;
    return [
      box({ x: left, y: y + 4, w: 14, h: 14, colour: '0xDCE6F2' }),
      text({ words: glyph, centre: left + 7, y: y + 3, size: 12, colour: '0x2B4F7A', font: 'bold' }),
    ];
  }),
];

const MENUS = ['File', 'Edit', 'View', 'Player', 'Settings', 'Help'];

/** Shotcut's window: title bar, menu bar and its dark body; `menu` names a highlighted menu. */
const shotcutWindow = ({ x, y, w, h, title = 'Shotcut', menu }) => {
  let left = x + 10;
  return [
    box({ x: x - 1, y: y - 1, w: w + 2, h: h + 2, colour: '0x111111' }),
    box({ x, y, w, h, colour: S.window }),
    titleBar({ x, y, w, title }),
    MENUS.map((name) => {
      const at = left;
      left += name.length * 7 + 16;
      return [
        name === menu && box({ x: at - 6, y: y + 23, w: name.length * 7 + 12, h: 20, colour: S.selection }),
        text({ words: name, x: at, y: y + 26, size: 12, colour: S.text }),
      ];
    }),
    box({ x, y: y + 43, w, h: 1, colour: S.line }),
  ];
};

/** A panel: its name on a title row, then a dark body. */
const panel = ({ x, y, w, h, name }) => [
  box({ x, y, w, h: 20, colour: S.bar }),
  text({ words: name, x: x + 6, y: y + 3, size: 12, colour: S.text }),
  box({ x, y: y + 20, w, h: h - 20, colour: S.deep }),
];

/** A key cap with its label. */
const key = ({ x, y, label, w = 34, when }) => [
  box({ x, y, w, h: 28, colour: '0xF9FAFB', when }),
  outline({ x, y, w, h: 28, colour: C.ink2, thickness: 2, when }),
  text({ words: label, centre: x + Math.trunc(w / 2), y: y + 6, size: 14, colour: C.ink, font: 'bold', when }),
];

/** A flat push button of the dark theme; a chosen one is highlighted. */
const darkButton = ({ x, y, w, label, chosen = false, when }) => [
  box({ x, y, w, h: 24, colour: chosen ? S.selection : S.button, when }),
  outline({ x, y, w, h: 24, colour: S.line, thickness: 1, when }),
  text({ words: label, centre: x + Math.trunc(w / 2), y: y + 5, size: 12, colour: S.text, when }),
];

/** A field of the dark theme holding `value`. */
const darkField = ({ x, y, w, value }) => [
  box({ x, y, w, h: 24, colour: S.deep }),
  outline({ x, y, w, h: 24, colour: S.line, thickness: 1 }),
  text({ words: value, x: x + 8, y: y + 5, size: 12, colour: S.text }),
];

// The timeline's toolbar glyphs, in Shotcut's order: menu, cut, copy, paste, append,
// ripple delete, lift, overwrite, split, marker, snap, ripple.
const TOOLBAR = ['☰', '✂', '❏', '▭', '+', '−', '⌃', '⌄', '][', '◆', '∩', '≋'];

/**
 * The Timeline panel: its toolbar, the Output row and the V1 track header (the
 * current track, tinted), with a ruler; `lit` names toolbar glyphs drawn pressed,
 * `extraTrack` adds an audio track A1 under V1.
 */
const timelinePanel = ({ x, y, w, h, lit = [], extraTrack = false, when }) => {
  const bar = TOOLBAR.map((glyph, i) => {
    const left = x + 8 + i * 30;
    const pressed = lit.includes(glyph);
    return [
      pressed && box({ x: left - 3, y: y + 23, w: 26, h: 22, colour: S.selection, when }),
      text({ words: glyph, centre: left + 10, y: y + 25, size: 14, colour: S.text, font: 'bold', when }),
    ];
  });
  const ruler = [];
  for (let tick = x + 122, second = 0; tick < x + w - 40; tick += 120, second += 2) {
    ruler.push(box({ x: tick, y: y + 64, w: 1, h: 14, colour: S.muted }));
    ruler.push(text({ words: `00:00:${String(second).padStart(2, '0')}`, x: tick + 4, y: y + 64, size: 10,
      colour: S.text, font: 'mono' }));
  }
  return [
    panel({ x, y, w, h, name: 'Timeline' }),
    box({ x, y: y + 20, w, h: 28, colour: S.window }),
    bar,
    box({ x, y: y + 48, w, h: 1, colour: S.line }),
    box({ x, y: y + 49, w: 120, h: h - 49, colour: S.window }),
    text({ words: 'Output', x: x + 8, y: y + 62, size: 12, colour: S.text }),
    box({ x, y: y + 84, w: 120, h: Math.min(84, h - 86), colour: S.track }),
    text({ words: 'V1', x: x + 12, y: y + 92, size: 12, colour: S.text }),
    // Lock, mute and hide, as three small buttons.
    range(3).map((i) => outline({ x: x + 12 + i * 24, y: y + 120, w: 14, h: 12, colour: S.text, thickness: 1 })),
    extraTrack && [
      box({ x, y: y + 170, w: 120, h: 50, colour: S.window }),
      text({ words: 'A1', x: x + 12, y: y + 178, size: 12, colour: S.text }),
    ],
    ruler,
  ];
};

/** A clip on V1: its picture on top, its audio (a waveform) below, a red outline when selected. */
const v1Clip = ({ x, y, w, h = 84, subject, selected = false, name, silent = false, when }) => {
  const picture = Math.trunc(h / 2);
  return [
    scene({ x, y, w, h: picture, subject: subject ?? x + Math.trunc(w / 2) }),
    box({ x, y: y + picture, w, h: h - picture, colour: S.audio }),
    !silent && wave({ x: x + 3, y: y + picture + Math.trunc((h - picture) / 2), w: w - 6, h: h - picture - 10,
      seed: x % 7, amplitude: 0.8, colour: S.waveform }),
    box({ x: x + w - 1, y, w: 1, h, colour: S.deep }),
    name && box({ x: x + 2, y: y + 2, w: Math.min(w - 4, name.length * 7 + 6), h: 15, colour: see(C.black, 0.55) }),
    name && text({ words: name, x: x + 5, y: y + 4, size: 10, colour: C.white, font: 'bold' }),
    selected && outline({ x, y, w, h, colour: S.chosen, thickness: 2, when }),
  ];
};

/** Shotcut's playhead: a white line with a small head on the ruler; `x` may move with t. */
const scPlayhead = ({ x, top, bottom, when }) =>
  typeof x === 'number'
    ? [box({ x: x - 5, y: top, w: 12, h: 8, colour: C.white }), box({ x, y: top, w: 2, h: bottom - top, colour: C.white })]
    : [moving({ w: 12, h: 8, colour: C.white, x: `(${x})-5`, y: top, when }),
      moving({ w: 2, h: bottom - top, colour: C.white, x, y: top, when })];

/** The player: the canvas on black with the time under it. */
const player = ({ x, y, w, h, canvas, time = '00:00:00:00', total = '00:00:07:29' }) => [
  box({ x, y, w, h, colour: S.deep }),
  box({ x: canvas.x, y: canvas.y, w: canvas.w, h: canvas.h, colour: C.black }),
  box({ x, y: y + h - 26, w, h: 26, colour: S.window }),
  text({ words: `${time}  /  ${total}`, centre: x + Math.trunc(w / 2), y: y + h - 21, size: 11, colour: S.text,
    font: 'mono' }),
];

/** A list of filters with one chosen, under the Filters panel's + and − buttons. */
const filtersPanel = ({ x, y, w, h, filters, chosen = 0, plus = true }) => [
  panel({ x, y, w, h, name: 'Filters' }),
  box({ x, y: y + 20, w, h: 30, colour: S.window }),
  plus && [
    box({ x: x + 8, y: y + 24, w: 24, h: 22, colour: S.selection }),
    text({ words: '+', centre: x + 20, y: y + 24, size: 16, colour: C.white, font: 'bold' }),
  ],
  text({ words: '−', centre: x + 48, y: y + 25, size: 15, colour: S.text, font: 'bold' }),
  filters.map((name, i) => [
    i === chosen && box({ x: x + 4, y: y + 56 + i * 24, w: w - 8, h: 22, colour: S.selection }),
    ticked({ x: x + 10, y: y + 58 + i * 24 }),
    text({ words: name, x: x + 36, y: y + 60 + i * 24, size: 12, colour: S.text }),
  ]),
];

/** A label pointing at something: brand-coloured words, lighter inside Shotcut's dark window. */
const note = ({ x, y, words, when, dark = true }) =>
  text({ words, x, y, size: 13, colour: dark ? C.brand4 : C.brand, font: 'bold', when });

export const SLIDES = {
  // File › Open File… in the menu, the platform folder with its project chosen, and
  // Shotcut's window named after the project with the shots on its timeline.
  open: () => [
    shotcutWindow({ x: 40, y: 140, w: 340, h: 316, menu: 'File' }),
    box({ x: 44, y: 184, w: 210, h: 98, colour: S.bar }),
    outline({ x: 44, y: 184, w: 210, h: 98, colour: S.line, thickness: 1 }),
    [['Open File…', 'Ctrl+O'], ['Open Other…', 'Ctrl+Shift+O'], ['Save', 'Ctrl+S'], ['Export', '']].map(([item, keys], i) => [
      i === 0 && box({ x: 46, y: 188 + i * 23, w: 206, h: 22, colour: S.selection }),
      text({ words: item, x: 56, y: 192 + i * 23, size: 12, colour: S.text }),
      text({ words: keys, right: 246, y: 193 + i * 23, size: 10, colour: S.muted }),
    ]),
    box({ x: 56, y: 296, w: 312, h: 150, colour: S.deep }),
    text({ words: 'Instagram', x: 66, y: 304, size: 12, colour: S.muted, font: 'bold' }),
    ['Instagram.mlt', 'Instagram.mp4', 'cuts.tsv', 'shot-00.mp4', 'shot-01.mp4'].map((name, i) => [
      i === 0 && box({ x: 60, y: 324 + i * 23, w: 304, h: 22, colour: S.selection }),
      box({ x: 68, y: 328 + i * 23, w: 12, h: 14, colour: i === 0 ? '0x9FD3E6' : S.faint }),
      text({ words: name, x: 88, y: 328 + i * 23, size: 12, colour: i === 0 ? C.white : S.text,
        font: i === 0 ? 'bold' : 'regular' }),
    ]),
    arrow({ x: 392, y: 300, length: 40, colour: C.brand }),
    shotcutWindow({ x: 446, y: 140, w: 474, h: 316, title: 'Instagram.mlt - Shotcut' }),
    player({ x: 446, y: 184, w: 474, h: 120, canvas: { x: 655, y: 190, w: 56, h: 88 } }),
    scene({ x: 657, y: 212, w: 52, h: 44, subject: 684 }),
    timelinePanel({ x: 446, y: 304, w: 474, h: 152 }),
    [[568, 80], [650, 64], [716, 96], [814, 60], [876, 44]].map(([x, w], i) =>
      v1Clip({ x, y: 388, w, h: 64, name: `shot-0${i}` })),
  ],

  // The shots end to end on V1 from 00:00, an excerpt of cuts.tsv beside them, and
  // one clip's edge that can be dragged out for more of its original shot.
  sequence: () => {
    const widths = [150, 120, 170, 110, 140];
    const starts = widths.map((_, i) => 162 + widths.slice(0, i).reduce((a, b) => a + b, 0));
    return [
      shotcutWindow({ x: 40, y: 140, w: 880, h: 230, title: 'Instagram.mlt - Shotcut' }),
      timelinePanel({ x: 40, y: 184, w: 880, h: 186 }),
      range(5).map((i) => [
        v1Clip({ x: starts[i], y: 268, w: widths[i], name: `shot-0${i}`, subject: starts[i] + 30 + i * 9 }),
        box({ x: starts[i], y: 352, w: 1, h: 12, colour: S.text }),
        text({ words: ((starts[i] - 162) / 60).toFixed(2), x: starts[i] + 4, y: 354, size: 10, colour: S.text,
          font: 'mono' }),
      ]),
      dashes({ x: 162, top: 236, bottom: 268, colour: C.brand4 }),
      box({ x: 40, y: 384, w: 420, h: 72, colour: C.card }),
      outline({ x: 40, y: 384, w: 420, h: 72, colour: C.line2, thickness: 1 }),
      text({ words: 'cuts.tsv', x: 54, y: 390, size: 12, colour: C.ink, font: 'bold' }),
      text({ words: 'shot   timeline_s   in_s', x: 54, y: 408, size: 12, colour: C.muted, font: 'mono' }),
      text({ words: '00     0.00         3.43', x: 54, y: 424, size: 12, colour: C.ink, font: 'mono' }),
      text({ words: '01     2.50         6.60', x: 54, y: 440, size: 12, colour: C.ink, font: 'mono' }),
      box({ x: 106, y: 422, w: 70, h: 32, colour: see(C.brand, 0.12) }),
      note({ x: 484, y: 392, words: '✓  each clip starts at its timeline_s', dark: false }),
      note({ x: 484, y: 418, words: '↔  an edge drags out for more of the shot', dark: false }),
      note({ x: 484, y: 444, words: '●  a black background track lies under V1', dark: false }),
    ];
  },

  // The selected clip's right edge is dragged left with Ripple on; the clips after it
  // close up; then the playhead plays across the new cut.
  trim: () => {
    const drag = ease(1.6, 2.8);
    const edge = `470-110*${drag}`;
    return [
      shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
      timelinePanel({ x: 40, y: 184, w: 880, h: 272, lit: ['≋'] }),
      text({ words: 'Ripple', x: 414, y: 231, size: 11, colour: C.brand4, font: 'bold' }),
      v1Clip({ x: 162, y: 268, w: 308, name: 'shot-01', selected: true, subject: 240 }),
      // Everything right of the edge: the following clips, closing up.
      layer({ w: 460, h: 84, colour: S.deep, x: edge, y: 268 }, [
        v1Clip({ x: 0, y: 0, w: 200, name: 'shot-02', subject: 80 }),
        v1Clip({ x: 200, y: 0, w: 150, name: 'shot-03', subject: 260 }),
      ]),
      moving({ w: 6, h: 84, colour: S.chosen, x: `${edge}-6`, y: 268 }),
      text({ words: '↔', x: `${edge}-14`, y: 360, size: 22, colour: C.white, font: 'bold', when: before(3) }),
      text({ words: '9.5s', x: 168, y: 326, size: 11, colour: C.white, font: 'mono', when: before(2.8) }),
      text({ words: '6.8s', x: 168, y: 326, size: 11, colour: C.white, font: 'mono', when: after(2.8) }),
      text({ words: 'right edge', x: `${edge}-90`, y: 392, size: 13, colour: C.brand4, font: 'bold', when: before(1.6) }),
      text({ words: '−2.7s', x: `${edge}-60`, y: 392, size: 13, colour: C.brand4, font: 'bold',
        when: `${after(2.7)}*${before(3)}` }),
      scPlayhead({ x: `230+280*${ease(3.05, 4.4)}`, top: 250, bottom: 440 }),
      text({ words: '▶  listening across the cut', x: 600, y: 420, size: 13, colour: C.brand4, font: 'bold',
        when: after(3) }),
    ];
  },

  // The playhead moves to the cut, Split At Playhead (S) is pressed, and the clip
  // becomes two pieces that meet at the cut.
  split: () => {
    const pressing = between(1.5, 3);
    return [
      shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
      timelinePanel({ x: 40, y: 184, w: 880, h: 272 }),
      box({ x: 282, y: 207, w: 26, h: 22, colour: S.selection, when: pressing }),
      text({ words: '][', centre: 298, y: 209, size: 14, colour: C.white, font: 'bold', when: pressing }),
      box({ x: 246, y: 236, w: 156, h: 22, colour: C.ink, when: pressing }),
      text({ words: 'Split At Playhead', centre: 324, y: 240, size: 12, colour: C.white, when: pressing }),
      key({ x: 412, y: 232, label: 'S', when: pressing }),
      v1Clip({ x: 162, y: 268, w: 600, name: 'shot-02', selected: true, subject: 320, when: before(3) }),
      // ...then two pieces meeting at the cut, the second one selected.
      box({ x: 459, y: 268, w: 2, h: 84, colour: S.deep, when: after(3) }),
      text({ words: 'shot-02', x: 466, y: 272, size: 10, colour: C.white, font: 'bold', when: after(3) }),
      outline({ x: 461, y: 268, w: 301, h: 84, colour: S.chosen, thickness: 2, when: after(3) }),
      note({ x: 470, y: 372, words: 'both pieces in place — no gap', when: after(3) }),
      scPlayhead({ x: `200+260*${ease(0.15, 1.1)}`, top: 250, bottom: 440 }),
    ];
  },

  // Before: the unwanted middle between two splits, selected. After X (Ripple
  // Delete): the gap closed.
  cut: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    timelinePanel({ x: 40, y: 184, w: 880, h: 272 }),
    text({ words: 'BEFORE', x: 800, y: 300, size: 11, colour: S.muted, font: 'bold' }),
    v1Clip({ x: 162, y: 268, w: 200, name: 'shot-03', subject: 220 }),
    v1Clip({ x: 362, y: 268, w: 180, name: 'unwanted', subject: 460, selected: true }),
    v1Clip({ x: 542, y: 268, w: 240, name: 'shot-03', subject: 650 }),
    text({ words: '✂', centre: 362, y: 356, size: 14, colour: S.text }),
    text({ words: '✂', centre: 542, y: 356, size: 14, colour: S.text }),
    key({ x: 600, y: 356, label: 'X' }),
    text({ words: 'Ripple Delete', x: 640, y: 362, size: 12, colour: S.text }),
    text({ words: 'AFTER', x: 800, y: 400, size: 11, colour: S.muted, font: 'bold' }),
    v1Clip({ x: 162, y: 392, w: 200, h: 54, name: 'shot-03', subject: 220 }),
    v1Clip({ x: 362, y: 392, w: 240, h: 54, name: 'shot-03', subject: 470 }),
    box({ x: 361, y: 386, w: 2, h: 66, colour: C.white }),
    note({ x: 620, y: 424, words: 'gap closed — play across the join' }),
  ],

  // The second clip is dragged left over the end of the first; Shotcut fills the
  // overlap with a transition, chosen in Properties, and the playhead plays over it.
  transition: () => {
    const slide = ease(0.15, 1.1);
    const overlap = ease(1.6, 2.7);
    return [
      shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
      timelinePanel({ x: 40, y: 184, w: 620, h: 272 }),
      v1Clip({ x: 162, y: 268, w: 300, name: 'shot-03', subject: 260 }),
      layer({ w: 200, h: 84, colour: S.deep, x: `520-58*${slide}-60*${overlap}`, y: 268 }, [
        v1Clip({ x: 0, y: 0, w: 200, name: 'shot-04', subject: 110 }),
      ]),
      // The transition in the overlap, once the clips overlap.
      box({ x: 402, y: 268, w: 60, h: 84, colour: '0x7B7B7B', when: after(2.7) }),
      text({ words: '✕', centre: 432, y: 292, size: 26, colour: C.white, when: after(2.7) }),
      outline({ x: 402, y: 268, w: 60, h: 84, colour: S.chosen, thickness: 2, when: after(3.1) }),
      note({ x: 300, y: 380, words: 'drag left over the first clip', when: before(2.7) }),
      note({ x: 300, y: 380, words: 'the overlap becomes a dissolve', when: after(2.7) }),
      panel({ x: 664, y: 184, w: 256, h: 272, name: 'Properties' }),
      text({ words: 'Transition', x: 678, y: 216, size: 13, colour: S.text, font: 'bold' }),
      darkField({ x: 746, y: 244, w: 160, value: 'Dissolve  ▾' }),
      text({ words: 'Video', right: 738, y: 249, size: 12, colour: S.muted }),
      darkField({ x: 746, y: 278, w: 160, value: '00:00:01:00' }),
      text({ words: 'Duration', right: 738, y: 283, size: 12, colour: S.muted }),
      darkField({ x: 746, y: 312, w: 160, value: 'Default' }),
      text({ words: 'Audio', right: 738, y: 317, size: 12, colour: S.muted }),
      box({ x: 664, y: 184, w: 256, h: 272, colour: see(S.window, 0.7), when: before(3.1) }),
      scPlayhead({ x: `360+150*${ease(3.3, 4.45)}`, top: 250, bottom: 440, when: after(3.2) }),
    ];
  },

  // The player on the draft's 9:16 canvas and Size, Position & Rotate in Filters,
  // keeping the subject in the frame.
  frame: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    filtersPanel({ x: 44, y: 186, w: 360, h: 266, filters: ['Size, Position & Rotate'] }),
    darkField({ x: 170, y: 300, w: 80, value: '−120' }),
    darkField({ x: 260, y: 300, w: 80, value: '0' }),
    text({ words: 'Position', right: 160, y: 305, size: 12, colour: S.muted }),
    darkField({ x: 170, y: 334, w: 80, value: '1320' }),
    darkField({ x: 260, y: 334, w: 80, value: '1920' }),
    text({ words: 'Size', right: 160, y: 339, size: 12, colour: S.muted }),
    text({ words: 'Size mode', right: 160, y: 373, size: 12, colour: S.muted }),
    darkButton({ x: 170, y: 368, w: 56, label: 'Fit' }),
    darkButton({ x: 230, y: 368, w: 56, label: 'Fill', chosen: true }),
    darkButton({ x: 290, y: 368, w: 64, label: 'Distort' }),
    player({ x: 412, y: 186, w: 504, h: 266, canvas: { x: 600, y: 192, w: 128, h: 226 } }),
    scene({ x: 600, y: 192, w: 128, h: 226, subject: 650 }),
    outline({ x: 600, y: 192, w: 128, h: 226, colour: C.brand4, thickness: 2 }),
    text({ words: '9:16', x: 740, y: 196, size: 14, colour: C.brand4, font: 'bold' }),
    text({ words: 'the draft canvas', x: 740, y: 216, size: 12, colour: S.muted }),
    text({ words: 'first · middle · last', x: 740, y: 392, size: 12, colour: S.text }),
  ],

  // Filters gets Size, Position & Rotate; Size mode goes from Fit to Fill and the
  // padded landscape shot grows to fill the 9:16 canvas; then the whole shot is checked.
  crop: () => {
    const canvas = { x: 640, y: 192, w: 128, h: 226 };
    return [
      shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
      filtersPanel({ x: 44, y: 186, w: 380, h: 266, filters: ['Size, Position & Rotate'], plus: true }),
      box({ x: 44, y: 230, w: 380, h: 222, colour: S.deep, when: before(0.8) }),
      text({ words: 'Select the clip, then click +', x: 64, y: 300, size: 13, colour: S.muted, when: before(0.8) }),
      text({ words: 'Size mode', right: 160, y: 305, size: 12, colour: S.muted, when: after(0.8) }),
      darkButton({ x: 170, y: 300, w: 56, label: 'Fit', chosen: true, when: `${after(0.8)}*${before(2)}` }),
      darkButton({ x: 170, y: 300, w: 56, label: 'Fit', when: after(2) }),
      darkButton({ x: 230, y: 300, w: 56, label: 'Fill', when: `${after(0.8)}*${before(2)}` }),
      darkButton({ x: 230, y: 300, w: 56, label: 'Fill', chosen: true, when: after(2) }),
      darkButton({ x: 290, y: 300, w: 64, label: 'Distort', when: after(0.8) }),
      text({ words: '▲', centre: 258, y: 328, size: 14, colour: C.brand4, when: between(1.6, 3) }),
      player({ x: 432, y: 186, w: 484, h: 266, canvas }),
      box({ x: 432, y: 186, w: canvas.x - 432, h: 240, colour: S.deep }),
      box({ x: canvas.x + canvas.w, y: 186, w: 916 - canvas.x - canvas.w, h: 240, colour: S.deep }),
      box({ x: canvas.x, y: 186, w: canvas.w, h: 6, colour: S.deep }),
      // The shot fitted with padding, then, once it fills the canvas, all of it.
      layer({ w: 112, h: 72, colour: C.black, x: canvas.x + 8, y: canvas.y + 77, when: before(2.2) },
        [scene({ x: 0, y: 0, w: 112, h: 72, subject: 56 })]),
      layer({ w: 124, h: 150, colour: C.black, x: canvas.x + 2, y: canvas.y + 38, when: between(2.2, 2.6) },
        [scene({ x: 0, y: 0, w: 124, h: 150, subject: 62 })]),
      layer({ w: canvas.w, h: 200, colour: C.black, x: canvas.x, y: canvas.y + 13, when: between(2.6, 3) },
        [scene({ x: 0, y: 0, w: canvas.w, h: 200, subject: 64 })]),
      layer({ w: canvas.w, h: canvas.h, colour: C.black, x: canvas.x, y: canvas.y, when: after(3) },
        [scene({ x: 0, y: 0, w: canvas.w, h: canvas.h, subject: 64 })]),
      outline({ x: canvas.x, y: canvas.y, w: canvas.w, h: canvas.h, colour: C.brand4, thickness: 2 }),
      text({ words: 'padding', x: 790, y: 230, size: 12, colour: S.muted, when: before(2) }),
      text({ words: 'filled', x: 790, y: 230, size: 12, colour: C.brand4, font: 'bold', when: after(3) }),
      text({ words: '✓ start', x: 790, y: 360, size: 12, colour: S.text, when: after(3.5) }),
      text({ words: '✓ middle', x: 790, y: 378, size: 12, colour: S.text, when: after(3.5) }),
      text({ words: '✓ end', x: 790, y: 396, size: 12, colour: S.text, when: after(3.5) }),
    ];
  },

  // Gain / Volume on the clip with louder speech, and music on an audio track of its
  // own under V1.
  audio: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    filtersPanel({ x: 44, y: 186, w: 300, h: 266, filters: ['Gain / Volume'] }),
    text({ words: 'Gain', x: 60, y: 276, size: 12, colour: S.muted }),
    box({ x: 60, y: 300, w: 220, h: 4, colour: S.line }),
    box({ x: 60, y: 300, w: 150, h: 4, colour: S.waveform }),
    box({ x: 204, y: 294, w: 12, h: 16, colour: S.text }),
    darkField({ x: 288, y: 290, w: 50, value: '−4' }),
    text({ words: 'dB', x: 300, y: 320, size: 11, colour: S.muted }),
    timelinePanel({ x: 348, y: 186, w: 568, h: 266, extraTrack: true }),
    v1Clip({ x: 470, y: 270, w: 200, name: 'shot-02', selected: true, subject: 560 }),
    v1Clip({ x: 670, y: 270, w: 200, name: 'shot-03', subject: 760 }),
    box({ x: 470, y: 358, w: 400, h: 46, colour: '0x1B5E3B' }),
    wave({ x: 474, y: 381, w: 392, h: 36, seed: 3, amplitude: 0.7, colour: '0x6FCF97' }),
    text({ words: 'music.wav', x: 476, y: 360, size: 10, colour: C.white, font: 'bold' }),
    key({ x: 474, y: 414, label: 'Ctrl+U', w: 70 }),
    text({ words: 'a new audio track', x: 552, y: 420, size: 12, colour: S.text }),
  ],

  // Text: Simple in Filters with the placeholder replaced, the title over the shot
  // in the player, and the clip split where the title starts.
  text: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    filtersPanel({ x: 44, y: 186, w: 360, h: 266, filters: ['Text: Simple'] }),
    box({ x: 60, y: 280, w: 328, h: 60, colour: S.window }),
    outline({ x: 60, y: 280, w: 328, h: 60, colour: S.line, thickness: 1 }),
    text({ words: 'Opening title', x: 70, y: 290, size: 13, colour: S.text }),
    box({ x: 166, y: 288, w: 2, h: 18, colour: C.brand4 }),
    darkField({ x: 140, y: 352, w: 110, value: '40, 300' }),
    text({ words: 'Position', right: 132, y: 357, size: 12, colour: S.muted }),
    darkField({ x: 140, y: 386, w: 110, value: '1000 × 200' }),
    text({ words: 'Size', right: 132, y: 391, size: 12, colour: S.muted }),
    player({ x: 412, y: 186, w: 504, h: 266, canvas: { x: 600, y: 192, w: 128, h: 226 } }),
    scene({ x: 600, y: 192, w: 128, h: 226, subject: 664 }),
    box({ x: 608, y: 236, w: 112, h: 28, colour: see(C.black, 0.45) }),
    text({ words: 'Opening title', centre: 664, y: 243, size: 12, colour: C.white, font: 'bold' }),
    text({ words: 'lasts as long as its clip:', x: 742, y: 300, size: 12, colour: S.muted }),
    text({ words: 'split where it starts', x: 742, y: 318, size: 12, colour: S.text }),
    text({ words: 'or ends (S)', x: 742, y: 336, size: 12, colour: S.text }),
  ],

  // View › Subtitles in newer Shotcut: the UTF-8 subtitle file imported, one timed
  // item per subtitle on the subtitle track over the shots.
  srt: () => {
    const subtitles = [
      ['1', '00:00:00,400 --> 00:00:02,600', 'The market opens at dawn.'],
      ['2', '00:00:02,900 --> 00:00:05,100', 'Stalls fill the street.'],
      ['3', '00:00:05,600 --> 00:00:08,200', 'Everyone has a favourite.'],
    ];
    const lineColours = [C.brand, C.muted, C.ink];
    return [
      box({ x: 40, y: 150, w: 330, h: 300, colour: C.card }),
      outline({ x: 40, y: 150, w: 330, h: 300, colour: C.line2, thickness: 1 }),
      box({ x: 41, y: 151, w: 328, h: 32, colour: C.soft }),
      text({ words: 'captions.srt', x: 56, y: 160, size: 13, colour: C.ink, font: 'bold' }),
      box({ x: 294, y: 157, w: 62, h: 20, colour: C.brand6 }),
      text({ words: 'UTF-8', centre: 325, y: 160, size: 11, colour: C.brand, font: 'bold' }),
      subtitles.map((lines, block) => lines.map((line, i) =>
        text({ words: line, x: 56, y: 198 + (block * 4 + i) * 18, size: 12, colour: lineColours[i], font: 'mono' }))),
      text({ words: 'Shotcut 23.09 and later', x: 56, y: 420, size: 12, colour: C.muted }),
      arrow({ x: 380, y: 300, length: 40, colour: C.brand }),
      shotcutWindow({ x: 430, y: 140, w: 490, h: 316, title: 'Instagram.mlt - Shotcut', menu: 'View' }),
      box({ x: 470, y: 184, w: 170, h: 26, colour: S.bar }),
      box({ x: 472, y: 186, w: 166, h: 22, colour: S.selection }),
      text({ words: 'Subtitles', x: 482, y: 190, size: 12, colour: C.white }),
      panel({ x: 430, y: 218, w: 490, h: 100, name: 'Subtitles' }),
      [['00:00:00.400', 'The market opens at dawn.'], ['00:00:02.900', 'Stalls fill the street.'],
        ['00:00:05.600', 'Everyone has a favourite.']].map(([start, words], i) => [
        text({ words: start, x: 442, y: 246 + i * 22, size: 11, colour: S.muted, font: 'mono' }),
        text({ words, x: 550, y: 246 + i * 22, size: 12, colour: S.text }),
      ]),
      box({ x: 430, y: 322, w: 490, h: 134, colour: S.window }),
      box({ x: 430, y: 330, w: 90, h: 36, colour: S.bar }),
      text({ words: 'Subtitles', x: 438, y: 340, size: 11, colour: S.text }),
      [[540, 110], [658, 110], [776, 130]].map(([x, w], i) => [
        box({ x, y: 334, w, h: 28, colour: '0x8C6BB1' }),
        box({ x, y: 334, w: 3, h: 28, colour: C.white }),
        text({ words: `${i + 1}`, x: x + 8, y: 340, size: 11, colour: C.white, font: 'bold' }),
      ]),
      box({ x: 430, y: 372, w: 90, h: 70, colour: S.track }),
      text({ words: 'V1', x: 440, y: 380, size: 12, colour: S.text }),
      v1Clip({ x: 540, y: 372, w: 180, h: 70, name: 'shot-00' }),
      v1Clip({ x: 720, y: 372, w: 186, h: 70, name: 'shot-01' }),
    ];
  },

  // Captions typed line by line: the Subtitles panel's list, or a Text: Simple filter
  // on the clip, above the speech they follow.
  caption: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    panel({ x: 44, y: 186, w: 400, h: 130, name: 'Subtitles' }),
    [['00:00:00.400', 'Hello, Nok!'], ['00:00:02.100', 'This is the market.'], ['00:00:04.300', '']].map(
      ([start, words], i) => [
        i === 2 && box({ x: 48, y: 258, w: 392, h: 22, colour: S.selection }),
        text({ words: start, x: 56, y: 214 + i * 22, size: 11, colour: S.muted, font: 'mono' }),
        text({ words: words || 'Type the next line…', x: 164, y: 214 + i * 22, size: 12,
          colour: words ? S.text : C.white }),
      ]),
    text({ words: 'or', centre: 244, y: 326, size: 13, colour: S.muted, font: 'bold' }),
    filtersPanel({ x: 44, y: 346, w: 400, h: 106, filters: ['Text: Simple'] }),
    timelinePanel({ x: 448, y: 186, w: 468, h: 266 }),
    v1Clip({ x: 570, y: 270, w: 330, name: 'shot-02', selected: true, subject: 700 }),
    [[574, 80], [662, 96], [770, 110]].map(([x, w], i) => [
      box({ x, y: 370, w, h: 24, colour: '0x8C6BB1' }),
      text({ words: `line ${i + 1}`, x: x + 6, y: 374, size: 11, colour: C.white, font: 'bold' }),
    ]),
    text({ words: 'timed to the speech below', x: 574, y: 404, size: 12, colour: S.text }),
  ],

  // A caption on the 9:16 player, clear of the platform's controls; its words and
  // place in Text: Simple; its start and end checked against the speech.
  proofread: () => [
    shotcutWindow({ x: 40, y: 140, w: 880, h: 316, title: 'Instagram.mlt - Shotcut' }),
    filtersPanel({ x: 44, y: 186, w: 380, h: 266, filters: ['Text: Simple'] }),
    box({ x: 60, y: 278, w: 348, h: 34, colour: S.window }),
    outline({ x: 60, y: 278, w: 348, h: 34, colour: S.line, thickness: 1 }),
    text({ words: 'Hello, Nok!', x: 70, y: 287, size: 13, colour: S.text }),
    box({ x: 150, y: 284, w: 2, h: 20, colour: C.brand4 }),
    darkField({ x: 140, y: 324, w: 120, value: '80, 1400' }),
    text({ words: 'Position', right: 132, y: 329, size: 12, colour: S.muted }),
    text({ words: '✓  name checked', x: 60, y: 372, size: 13, colour: C.brand4, font: 'bold' }),
    text({ words: '✓  clear of platform controls', x: 60, y: 396, size: 13, colour: C.brand4, font: 'bold' }),
    text({ words: '✓  start and end match the speech', x: 60, y: 420, size: 13, colour: C.brand4, font: 'bold' }),
    player({ x: 432, y: 186, w: 484, h: 266, canvas: { x: 610, y: 192, w: 128, h: 226 } }),
    scene({ x: 610, y: 192, w: 128, h: 226, subject: 672 }),
    range(3).map((i) => box({ x: 712, y: 280 + i * 30, w: 18, h: 18, colour: see(C.white, 0.75) })),
    box({ x: 616, y: 396, w: 86, h: 5, colour: see(C.white, 0.7) }),
    box({ x: 616, y: 406, w: 60, h: 5, colour: see(C.white, 0.7) }),
    box({ x: 620, y: 350, w: 88, h: 24, colour: see(C.black, 0.45) }),
    text({ words: 'Hello, Nok!', centre: 664, y: 355, size: 11, colour: C.white, font: 'bold' }),
    outline({ x: 618, y: 348, w: 92, h: 28, colour: C.brand4, thickness: 2 }),
  ],

  // The whole edit playing in the player (Space; J and L back and forward) beside the
  // list of what to watch for.
  review: () => {
    const checks = ['No gaps between shots', 'No unintended silence', 'No clipped speech', 'Text inside the frame',
      'Final duration checked'];
    return [
      shotcutWindow({ x: 40, y: 140, w: 560, h: 316, title: 'Instagram.mlt - Shotcut', menu: 'Player' }),
      player({ x: 44, y: 186, w: 552, h: 220, canvas: { x: 256, y: 192, w: 108, h: 184 }, time: '00:00:04:12' }),
      scene({ x: 256, y: 192, w: 108, h: 184, subject: 310 }),
      box({ x: 44, y: 406, w: 552, h: 4, colour: S.line }),
      box({ x: 44, y: 406, w: 300, h: 4, colour: S.waveform }),
      key({ x: 180, y: 418, label: 'J' }),
      key({ x: 222, y: 418, label: 'Space', w: 90 }),
      key({ x: 320, y: 418, label: 'L' }),
      text({ words: '◀  play  ▶', x: 364, y: 424, size: 12, colour: S.text }),
      box({ x: 616, y: 150, w: 304, h: 300, colour: C.card }),
      outline({ x: 616, y: 150, w: 304, h: 300, colour: C.line2, thickness: 1 }),
      text({ words: 'Watch the whole edit', x: 632, y: 164, size: 15, colour: C.ink, font: 'bold' }),
      box({ x: 617, y: 192, w: 302, h: 1, colour: C.line }),
      checks.map((check, i) => {
        const y = 208 + i * 44;
        return [
          i < 3 ? ticked({ x: 632, y }) : outline({ x: 632, y, w: 18, h: 18, colour: C.line2, thickness: 2 }),
          text({ words: check, x: 662, y: y + 1, size: 14, colour: C.ink2 }),
        ];
      }),
    ];
  },

  // Export in the toolbar, Stock › H.264 High Profile in Presets, the draft's size and
  // 30 frames a second under Advanced, Export File, and the saved file.
  export: () => [
    shotcutWindow({ x: 40, y: 140, w: 600, h: 316, title: 'Instagram.mlt - Shotcut' }),
    panel({ x: 44, y: 186, w: 220, h: 266, name: 'Presets' }),
    [['▾ Stock', false], ['  Default', false], ['  H.264 Baseline Profile', false], ['  H.264 High Profile', true],
      ['  H.264 Main Profile', false], ['  HEVC Main Profile', false]].map(([name, chosen], i) => [
      chosen && box({ x: 46, y: 212 + i * 22, w: 216, h: 20, colour: S.selection }),
      text({ words: name, x: 54, y: 214 + i * 22, size: 12, colour: chosen ? C.white : S.text,
        font: chosen ? 'bold' : 'regular' }),
    ]),
    box({ x: 268, y: 186, w: 368, h: 266, colour: S.window }),
    [['Video', true], ['Codec', false], ['Audio', false], ['Other', false]].map(([name, chosen], i) => [
      box({ x: 280 + i * 64, y: 196, w: 60, h: 24, colour: chosen ? S.deep : S.bar }),
      text({ words: name, centre: 310 + i * 64, y: 201, size: 12, colour: S.text }),
    ]),
    box({ x: 280, y: 220, w: 344, h: 150, colour: S.deep }),
    darkField({ x: 390, y: 234, w: 70, value: '1080' }),
    text({ words: '×', centre: 474, y: 238, size: 13, colour: S.text }),
    darkField({ x: 488, y: 234, w: 70, value: '1920' }),
    text({ words: 'Resolution', right: 380, y: 239, size: 12, colour: S.muted }),
    darkField({ x: 390, y: 268, w: 70, value: '9' }),
    darkField({ x: 488, y: 268, w: 70, value: '16' }),
    text({ words: 'Aspect ratio', right: 380, y: 273, size: 12, colour: S.muted }),
    darkField({ x: 390, y: 302, w: 120, value: '30.000000' }),
    text({ words: 'Frames/sec', right: 380, y: 307, size: 12, colour: S.muted }),
    darkField({ x: 390, y: 336, w: 120, value: 'Progressive' }),
    text({ words: 'Scan mode', right: 380, y: 341, size: 12, colour: S.muted }),
    darkButton({ x: 280, y: 384, w: 96, label: 'Export File', chosen: true }),
    darkButton({ x: 384, y: 384, w: 70, label: 'Reset' }),
    darkButton({ x: 462, y: 384, w: 90, label: 'Advanced', chosen: true }),
    note({ x: 280, y: 424, words: '▲ then name the new file' }),
    box({ x: 656, y: 150, w: 264, h: 300, colour: C.card }),
    outline({ x: 656, y: 150, w: 264, h: 300, colour: C.line2, thickness: 1 }),
    text({ words: 'Saved file', x: 672, y: 164, size: 15, colour: C.ink, font: 'bold' }),
    box({ x: 657, y: 192, w: 262, h: 1, colour: C.line }),
    box({ x: 740, y: 204, w: 96, h: 160, colour: C.ink }),
    scene({ x: 744, y: 208, w: 88, h: 152, subject: 790 }),
    text({ words: '▶', centre: 788, y: 268, size: 26, colour: C.white }),
    text({ words: 'draft-final.mp4', x: 672, y: 376, size: 14, colour: C.ink, font: 'bold' }),
    text({ words: '1080×1920 · H.264 · 30 fps', x: 672, y: 400, size: 12, colour: C.muted, font: 'mono' }),
    text({ words: '✓  plays locally', x: 672, y: 424, size: 13, colour: C.brand, font: 'bold' }),
  ],
};

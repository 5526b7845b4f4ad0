// The drawing vocabulary of the lesson slides. A slide is a list of elements;
// each element is a plain description ({ x, y, w, h, colour, ... }) that knows how
// to add itself to an FFmpeg filter graph: drawbox and drawtext steps on a
// 960×540 canvas, plus overlays wherever something moves with the time t.
import fs from 'node:fs';
import path from 'node:path';

export const WIDTH = 960;
export const HEIGHT = 540;
const RATE = 30;

// Palette: one indigo brand colour with its tints, on cool neutrals.
export const C = {
  bg: '0xF3F4F6', // page
  card: '0xFFFFFF', // panels
  soft: '0xF9FAFB', // panel headers
  line: '0xE5E7EB', // hairlines
  line2: '0xD1D5DB', // outlines
  ink: '0x111827', // text, playhead, bottom bar
  ink2: '0x374151',
  muted: '0x6B7280', // secondary text
  faint: '0x9CA3AF',
  brand: '0x4F46E5', // indigo
  brandDark: '0x3730A3',
  brand2: '0x6366F1',
  brand3: '0x818CF8',
  brand4: '0xA5B4FC',
  brand5: '0xC7D2FE',
  brand6: '0xE0E7FF',
  brand7: '0xEEF2FF',
  track: '0xF1F3F7',
  white: '0xFFFFFF',
  black: '0x000000',
};

/** A colour seen through: `see(C.white, 0.55)`. */
export const see = (colour, opacity) => `${colour}@${opacity}`;

const FONT_DIR = '/usr/share/fonts/truetype/dejavu';
export const FONTS = {
  regular: `${FONT_DIR}/DejaVuSans.ttf`,
  bold: `${FONT_DIR}/DejaVuSans-Bold.ttf`,
  mono: `${FONT_DIR}/DejaVuSansMono.ttf`,
};

// ------------------------------------------------------------------ timing

/** Smooth progress from 0 to 1 between the times `from` and `to` (seconds, as written). */
export const ease = (from, to) => `(0.5-0.5*cos(PI*clip((t-${from})/(${to}-${from}),0,1)))`;
/** Shown from `from` until just before `to`. */
export const between = (from, to) => `gte(t,${from})*lt(t,${to})`;
export const before = (time) => `lt(t,${time})`;
export const after = (time) => `gte(t,${time})`;

// ------------------------------------------------------------------ the graph

/** One slide's filter graph, built step by step; the texts go to files in `textFolder`. */
export class Graph {
  constructor(seconds, textFolder) {
    this.seconds = seconds;
    this.textFolder = textFolder;
    this.steps = 0;
    this.texts = 0;
    this.current = 'v0';
    this.script = `color=c=${C.bg}:s=${WIDTH}x${HEIGHT}:r=${RATE}:d=${seconds},format=yuv420p[v0];`;
  }

  /** The graph as ffmpeg's -filter_complex_script reads it, and the label of its output. */
  finished() {
    return { script: this.script.replace(/;$/, ''), output: `[${this.current}]` };
  }

  filter(step) {
    const next = `v${++this.steps}`;
    this.script += `[${this.current}]${step}[${next}];`;
    this.current = next;
  }

  textFile(words) {
    const file = path.join(this.textFolder, `t${++this.texts}.txt`);
    fs.writeFileSync(file, words);
    return file;
  }

  overlay(source, x, y, when) {
    const next = `v${++this.steps}`;
    this.script += `${source}overlay=x='${x}':y='${y}'${enable(when)}[${next}];`;
    this.current = next;
  }

  /** Draws `content` on a canvas of its own and returns to the slide; see `layer`. */
  layer({ w, h, colour }, content) {
    const slide = this.current;
    const canvas = `s${++this.steps}`;
    this.script += `color=c=${colour}:s=${w}x${h}:r=${RATE}:d=${this.seconds},format=yuv420p[${canvas}];`;
    this.current = canvas;
    draw(this, content);
    return { slide, canvas: this.current };
  }

  colourSource({ w, h, colour }) {
    return `color=c=${colour}:s=${w}x${h}:r=${RATE}:d=${this.seconds}`;
  }
}

const enable = (when) => (when ? `:enable='${when}'` : '');

/** Adds every element of a (nested) list to the graph, in order. */
export function draw(graph, elements) {
  for (const element of elements.flat(Infinity)) if (element) element(graph);
}

// ------------------------------------------------------------------ primitives

/** A filled rectangle. */
export const box = ({ x, y, w, h, colour, when }) => (g) =>
  g.filter(`drawbox=x=${x}:y=${y}:w=${w}:h=${h}:color=${colour}:t=fill${enable(when)}`);

/** A rectangle's outline, `thickness` pixels wide. */
export const outline = ({ x, y, w, h, colour, thickness, when }) => (g) =>
  g.filter(`drawbox=x=${x}:y=${y}:w=${w}:h=${h}:color=${colour}:t=${thickness}${enable(when)}`);

/**
 * Words at (x, y), their left edge at x; or centred on `centre`, or ending at `right`.
 * x may be an expression of the time t, for words that move.
 */
export const text = ({ words, x, centre, right, y, size, colour, font = 'regular', when }) => (g) => {
  let left = x;
  if (centre !== undefined) left = `(${centre}-text_w/2)`;
  if (right !== undefined) left = `(${right}-text_w)`;
  const file = g.textFile(words);
  g.filter(`drawtext=fontfile=${FONTS[font]}:textfile=${file}:expansion=none:x='${left}':y='${y}'` +
    `:fontsize=${size}:fontcolor=${colour}${enable(when)}`);
};

/** A solid block whose position x, y are expressions of the time t. */
export const moving = ({ w, h, colour, x, y, when }) => (g) => {
  const block = `m${++g.steps}`;
  g.script += `${g.colourSource({ w, h, colour })}[${block}];`;
  g.overlay(`[${g.current}][${block}]`, x, y, when);
};

/** `content` drawn on a w×h canvas of its own (its own 0,0), placed at x, y (expressions of t). */
export const layer = ({ w, h, colour, x, y, when }, content) => (g) => {
  const { slide, canvas } = g.layer({ w, h, colour }, content);
  g.overlay(`[${slide}][${canvas}]`, x, y, when);
};

/** A piece of graph written out by hand, for what the vocabulary has no word for. */
export const custom = (build) => (g) => build(g);

// ------------------------------------------------------------------ widgets

const half = (n) => Math.trunc(n / 2);

/** A white panel with a hairline border. */
export const card = ({ x, y, w, h }) => [
  box({ x, y, w, h, colour: C.line2 }),
  box({ x: x + 1, y: y + 1, w: w - 2, h: h - 2, colour: C.card }),
];

/** A timeline panel with a time ruler, 40 px a second, labelled every two seconds. */
export const timeline = ({ x, y, w, h }) => {
  const ruler = [];
  for (let tick = x + 40, second = 0; tick < x + w - 40; tick += 80, second += 2) {
    ruler.push(box({ x: tick, y: y + 17, w: 1, h: 10, colour: C.faint }));
    ruler.push(box({ x: tick + 40, y: y + 22, w: 1, h: 5, colour: C.line2 }));
    ruler.push(text({ words: `00:${String(second).padStart(2, '0')}`, x: tick + 4, y: y + 6, size: 10,
      colour: C.muted, font: 'mono' }));
  }
  return [
    card({ x, y, w, h }),
    box({ x: x + 1, y: y + 1, w: w - 2, h: 26, colour: C.soft }),
    box({ x: x + 1, y: y + 27, w: w - 2, h: 1, colour: C.line }),
    ruler,
  ];
};

/** The lane a row of clips sits in. */
export const track = ({ x, y, w, h }) => box({ x, y, w, h, colour: C.track });

/** A clip on a timeline: its name, and its length when given. */
export const clip = ({ x, y, w, h, colour, name, length }) => [
  box({ x, y, w, h, colour }),
  box({ x, y, w: 2, h, colour: see(C.white, 0.55) }),
  text({ words: name, x: x + 9, y: y + 8, size: 12, colour: C.white, font: 'bold' }),
  length && text({ words: length, x: x + 9, y: y + h - 18, size: 11, colour: see(C.white, 0.8), font: 'mono' }),
];

/** Thumbnail frames across a clip's lower half. */
export const filmstrip = ({ x, y, w, h, colour }) => {
  const frames = [];
  for (let left = x + 6; left + 34 <= x + w - 4; left += 40) {
    frames.push(box({ x: left, y, w: 34, h, colour: see(C.white, 0.22) }));
    frames.push(box({ x: left, y: y + Math.trunc((h * 2) / 3), w: 34, h: Math.trunc(h / 3), colour: see(colour, 0.5) }));
  }
  return frames;
};

/** Numbered caption blocks on a caption track at y, one for each [start, end] span of x. */
export const captionBlocks = ({ y, spans, label }) => spans.map(([start, end], k) => [
  box({ x: start, y, w: end - start, h: 32, colour: C.brand5 }),
  box({ x: start, y, w: 3, h: 32, colour: C.brand }),
  text({ words: `${label} ${k + 1}`, x: start + 9, y: y + 9, size: 11, colour: C.brandDark, font: 'bold' }),
]);

/** The playhead from `top` to `bottom`; `x` may be an expression of t, then it moves. */
export const playhead = ({ x, top, bottom, when }) =>
  typeof x === 'number'
    ? [box({ x: x - 6, y: top, w: 14, h: 10, colour: C.ink }), box({ x, y: top, w: 2, h: bottom - top, colour: C.ink })]
    : [moving({ w: 14, h: 10, colour: C.ink, x: `(${x})-6`, y: top, when }),
      moving({ w: 2, h: bottom - top, colour: C.ink, x, y: top, when })];

/** A button; a filled one is the action the step is about. */
export const button = ({ x, y, w, h, label, filled = false, when }) => {
  const labelAt = { centre: x + half(w), y: y + half(h - 14), size: 14, when };
  return filled
    ? [box({ x, y, w, h, colour: C.brand, when }),
      text({ words: label, ...labelAt, colour: C.white, font: 'bold' })]
    : [box({ x, y, w, h, colour: C.line2, when }),
      box({ x: x + 1, y: y + 1, w: w - 2, h: h - 2, colour: C.card, when }),
      text({ words: label, ...labelAt, colour: C.ink })];
};

/** An input box holding `value`. */
export const field = ({ x, y, w, h, value }) => [
  box({ x, y, w, h, colour: C.line2 }),
  box({ x: x + 1, y: y + 1, w: w - 2, h: h - 2, colour: C.soft }),
  text({ words: value, x: x + 10, y: y + Math.trunc((h - 13) / 2), size: 13, colour: C.ink }),
];

/** A row of tabs, the first one chosen. */
export const tabs = ({ x, y, names }) => {
  const row = [];
  let left = x;
  names.forEach((name, i) => {
    if (i === 0) {
      row.push(text({ words: name, x: left, y, size: 13, colour: C.brand, font: 'bold' }));
      row.push(box({ x: left, y: y + 20, w: name.length * 9, h: 3, colour: C.brand }));
    } else {
      row.push(text({ words: name, x: left, y, size: 13, colour: C.muted }));
    }
    left += name.length * 9 + 22;
  });
  return row;
};

/** Head and shoulders made of blocks, standing on `bottom`, `unit` pixels to the head. */
export const person = ({ centre, bottom, unit: u, colour }) => [
  box({ x: centre - half(u), y: bottom - u * 3, w: u, h: u, colour }),
  box({ x: centre - u, y: bottom - u * 2 + Math.trunc(u / 4), w: u * 2, h: u * 2 - Math.trunc(u / 4), colour }),
];

/** A flat landscape frame with a person in it, standing at `subject` (the middle unless given). */
export const scene = ({ x, y, w, h, subject = x + half(w) }) => [
  box({ x, y, w, h, colour: C.brand6 }),
  box({ x: x + Math.trunc(w / 8), y: y + Math.trunc(h / 6), w: Math.trunc(h / 7), h: Math.trunc(h / 7), colour: C.white }),
  box({ x, y: y + Math.trunc((h * 5) / 8), w, h: Math.trunc((h * 3) / 8), colour: C.brand4 }),
  box({ x: x + Math.trunc(w / 3), y: y + Math.trunc((h * 2) / 5), w: Math.trunc(w / 5), h: Math.trunc((h * 9) / 40),
    colour: C.brand5 }),
  person({ centre: subject, bottom: y + Math.trunc((h * 5) / 8) + Math.trunc(h / 16), unit: Math.trunc(h / 9),
    colour: C.brandDark }),
];

/** An audio waveform of thin bars around the centre line y; `seed` varies its shape. */
export const wave = ({ x, y, w, h, seed, amplitude, colour }) => {
  const bars = [];
  for (let left = x; left < x + w; left += 4) {
    const i = (left - x) / 4;
    const level = amplitude * (0.25 + 0.75 * (0.5 + 0.5 * Math.sin(i * 0.61 + seed)) *
      (0.55 + 0.45 * Math.sin(i * 0.17 + seed * 2)));
    const height = Math.max(2, Math.trunc(h * level));
    bars.push(box({ x: left, y: y - half(height), w: 2, h: height, colour }));
  }
  return bars;
};

/** A right-pointing arrow. */
export const arrow = ({ x, y, length, colour }) => [
  box({ x, y: y - 2, w: length, h: 5, colour }),
  text({ words: '▶', x: x + length - 6, y: y - 13, size: 24, colour }),
];

/** A dashed vertical guide at x from `top` to `bottom`. */
export const dashes = ({ x, top, bottom, colour }) => {
  const marks = [];
  for (let y = top; y < bottom; y += 10) marks.push(box({ x, y, w: 2, h: 6, colour }));
  return marks;
};

/** A ticked check box. */
export const ticked = ({ x, y }) => [
  box({ x, y, w: 18, h: 18, colour: C.brand }),
  text({ words: '✓', centre: x + 9, y: y + 3, size: 13, colour: C.white, font: 'bold' }),
];

/** An empty check box. */
export const unticked = ({ x, y }) => outline({ x, y, w: 18, h: 18, colour: C.line2, thickness: 2 });

// ------------------------------------------------------------------ the frame of every slide

/** The header: product line, the editor and step counter, and the step's title. */
export const header = ({ editor = 'CapCut', step, steps, title }) => [
  box({ x: 0, y: 0, w: WIDTH, h: 58, colour: C.card }),
  box({ x: 0, y: 58, w: WIDTH, h: 1, colour: C.line }),
  box({ x: 32, y: 17, w: 24, h: 24, colour: C.brand }),
  text({ words: 'K', centre: 44, y: 19, size: 17, colour: C.white, font: 'bold' }),
  text({ words: 'KADREL · EDITING GUIDE', x: 68, y: 21, size: 15, colour: C.ink, font: 'bold' }),
  text({ words: `${editor.toUpperCase()}  ·  STEP ${step} OF ${steps}`, right: 928, y: 22, size: 13, colour: C.muted }),
  text({ words: title, x: 40, y: 76, size: 32, colour: C.ink, font: 'bold' }),
  box({ x: 40, y: 121, w: 44, h: 4, colour: C.brand }),
];

/** The dark bottom bar: a picture's first caption line, or a clip's lines in turn with a counter. */
export const captionBar = ({ lines, video, secondsEach = 1.5 }) => {
  const bar = [box({ x: 0, y: 472, w: WIDTH, h: 68, colour: C.ink }), box({ x: 0, y: 472, w: 6, h: 68, colour: C.brand })];
  if (!video) return [bar, text({ words: lines[0], x: 40, y: 494, size: 22, colour: C.white })];
  lines.forEach((line, i) => {
    const shown = between(i * secondsEach, (i + 1) * secondsEach);
    bar.push(text({ words: line, x: 40, y: 494, size: 22, colour: C.white, when: shown }));
    bar.push(text({ words: `${i + 1} / ${lines.length}`, right: 928, y: 496, size: 18, colour: C.brand4, font: 'bold',
      when: shown }));
  });
  // The progress rail: the current third in indigo.
  const third = WIDTH / lines.length;
  return [bar, box({ x: 0, y: 470, w: WIDTH, h: 2, colour: C.ink2 }),
    moving({ w: third, h: 2, colour: C.brand, x: `${third}*floor(t/${secondsEach})`, y: 470 })];
};

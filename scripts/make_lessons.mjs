#!/usr/bin/env node
// Remakes the lesson slides and clips in assets/guide from scratch with FFmpeg's
// drawing filters and the DejaVu fonts. The lessons, their titles and caption lines
// are the rows of assets/guide/lessons.tsv; what each slide shows is described in
// scripts/lessons/slides.mjs for CapCut and scripts/lessons/shotcut_slides.mjs for
// Shotcut (its window as on Linux).
//   Pictures: baseline JPEG, 960×540, the first caption line in the bottom bar.
//   Clips:    H.264 MP4 (yuv420p, faststart, no audio), 960×540, 4.5 s; the three
//             caption lines take 1.5 s each with an "n / 3" counter.
// Each file is encoded at the best quality that lands between 44 and 108 kB (the
// program carries all of them).
//
// Usage: node scripts/make_lessons.mjs [--graphs FOLDER] [--editor NAME] [step-id ...]
//   no ids: every lesson of the editor, or of every editor without --editor. Ids
//   without --editor are CapCut's. --graphs writes each slide's filter graph and
//   texts to FOLDER instead of encoding, to compare a change to the slides.
// Needs ffmpeg on PATH and the fonts-dejavu-core package.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Graph, WIDTH, HEIGHT, draw, header, captionBar } from './lessons/drawing.mjs';
import { SLIDES } from './lessons/slides.mjs';
import { SLIDES as SHOTCUT_SLIDES } from './lessons/shotcut_slides.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const GUIDE = path.join(ROOT, 'assets/guide');
const TABLE = path.join(GUIDE, 'lessons.tsv');

const MIN_BYTES = 46000; // a little inside the 44–108 kB window
const MAX_BYTES = 100000;
const JPEG_QUALITIES = [1, 2, 3, 4, 5, 6, 7, 8, 10, 12];
const CLIP_QUALITIES = [8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30];
const LINE_SECONDS = 1.5;

// Each editor's slides and the name its header shows.
const EDITORS = {
  capcut: { name: 'CapCut', slides: SLIDES },
  shotcut: { name: 'Shotcut', slides: SHOTCUT_SLIDES },
};

/** The rows of lessons.tsv: editor, id, file, kind, title, then the caption lines. */
function readLessons() {
  return fs.readFileSync(TABLE, 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => {
      const [editor, id, file, kind, title, ...lines] = line.split('\t');
      if (!EDITORS[editor]?.slides[id]) throw new Error(`lessons.tsv: no slide is described for ${editor} "${id}"`);
      if (kind === 'video' && lines.length !== 3) throw new Error(`lessons.tsv: the clip "${id}" needs three lines`);
      // CapCut's lessons keep their step id alone as their name, the others' begin with the editor.
      const name = editor === 'capcut' ? id : `${editor}-${id}`;
      return { editor, id, name, file, video: kind === 'video', title, lines };
    });
}

const ffmpeg = (...args) => execFileSync('ffmpeg', ['-v', 'error', '-y', ...args], { stdio: 'inherit' });

/** Encodes at each quality in turn until the file fits under MAX_BYTES; fails outside the window. */
function encodeWithin(file, setting, qualities, encode) {
  let size = 0;
  let quality;
  for (quality of qualities) {
    encode(quality);
    size = fs.statSync(file).size;
    if (size <= MAX_BYTES) break;
  }
  const name = path.basename(file);
  console.log(`${name.padEnd(16)} ${String(size).padStart(7)} bytes  (${setting}=${quality})`);
  if (size < MIN_BYTES || size > MAX_BYTES) throw new Error(`make_lessons: ${name} is outside the size window`);
}

function render(lesson, work, { script, output }) {
  const graph = path.join(work, 'graph.txt');
  fs.writeFileSync(graph, script);
  const file = path.join(GUIDE, lesson.file);
  if (!lesson.video) {
    const frame = path.join(work, 'frame.rgb');
    ffmpeg('-filter_complex_script', graph, '-map', output, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24',
      frame);
    encodeWithin(file, 'q', JPEG_QUALITIES, (q) => ffmpeg('-f', 'rawvideo', '-pix_fmt', 'rgb24', '-s',
      `${WIDTH}x${HEIGHT}`, '-i', frame, '-frames:v', '1', '-c:v', 'mjpeg', '-pix_fmt', 'yuvj444p', '-qmin', '1',
      '-q:v', String(q), file));
    return;
  }
  const seconds = String(lesson.lines.length * LINE_SECONDS);
  const raw = path.join(work, 'clip.nut');
  ffmpeg('-filter_complex_script', graph, '-map', output, '-t', seconds, '-r', '30', '-c:v', 'rawvideo', '-pix_fmt',
    'yuv420p', '-f', 'nut', raw);
  encodeWithin(file, 'crf', CLIP_QUALITIES, (crf) => ffmpeg('-i', raw, '-t', seconds, '-c:v', 'libx264', '-preset', 'slow',
    '-crf', String(crf), '-pix_fmt', 'yuv420p', '-profile:v', 'high', '-x264-params', 'keyint=45:min-keyint=15', '-an',
    '-movflags', '+faststart', file));
}

function main(args) {
  let graphs;
  let editor;
  if (args[0] === '--graphs') [, graphs, ...args] = args;
  if (args[0] === '--editor') [, editor, ...args] = args;
  if (editor !== undefined && !EDITORS[editor]) throw new Error(`no editor "${editor}"`);
  if (editor === undefined && args.length > 0) editor = 'capcut';
  const lessons = readLessons();
  const chosen = (lesson) => (editor === undefined || lesson.editor === editor) &&
    (args.length === 0 || args.includes(lesson.id));
  for (const id of args) if (!lessons.some((lesson) => lesson.editor === editor && lesson.id === id)) {
    throw new Error(`no ${editor} lesson "${id}"`);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrel-lessons-'));
  try {
    for (const [name, { name: title, slides }] of Object.entries(EDITORS)) {
      // Each editor's slides count their own steps.
      const own = lessons.filter((lesson) => lesson.editor === name);
      own.forEach((lesson, index) => {
        if (!chosen(lesson)) return;
        const texts = graphs ? path.join(graphs, lesson.name) : work;
        fs.mkdirSync(texts, { recursive: true });
        const graph = new Graph(lesson.video ? lesson.lines.length * LINE_SECONDS : 1, texts);
        draw(graph, [
          header({ editor: title, step: index + 1, steps: own.length, title: lesson.title }),
          slides[lesson.id](),
          captionBar({ lines: lesson.lines, video: lesson.video, secondsEach: LINE_SECONDS }),
        ]);
        const finished = graph.finished();
        if (graphs) fs.writeFileSync(path.join(graphs, `${lesson.name}.graph`), finished.script);
        else render(lesson, work, finished);
      });
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

try {
  main(process.argv.slice(2));
} catch (error) {
  console.error(error.message);
  process.exit(1);
}

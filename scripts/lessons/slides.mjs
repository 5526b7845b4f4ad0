// What each lesson slide shows under its header and above its caption bar, keyed
// by step id. The ids, titles and captions come from assets/guide/lessons.tsv.
// Coordinates are pixels on the 960×540 slide; times are seconds into a clip.
import {
  C, see, ease, between, before, after, box, outline, text, moving, layer, custom, card, timeline, track, clip,
  filmstrip, captionBlocks, playhead, button, field, tabs, scene, wave, arrow, dashes, ticked, unticked,
} from './drawing.mjs';

const range = (count) => [...Array(count).keys()];

export const SLIDES = {
  // The platform folder with its shots ticked and the combined draft left out,
  // then CapCut's media panel with Import and the imported shots.
  import: () => [
    card({ x: 40, y: 150, w: 420, h: 300 }),
    box({ x: 41, y: 151, w: 418, h: 30, colour: C.soft }),
    box({ x: 41, y: 181, w: 418, h: 1, colour: C.line }),
    [54, 70, 86].map((x) => box({ x, y: 161, w: 10, h: 10, colour: C.line2 })),
    text({ words: 'Drafts / one platform folder', centre: 250, y: 158, size: 13, colour: C.ink2, font: 'bold' }),
    range(5).map((i) => {
      const y = 190 + i * 40;
      return [
        i > 0 && box({ x: 56, y: y - 1, w: 388, h: 1, colour: C.line }),
        ticked({ x: 60, y: y + 11 }),
        box({ x: 92, y: y + 8, w: 18, h: 24, colour: C.brand5 }),
        box({ x: 104, y: y + 8, w: 6, h: 6, colour: C.brand3 }),
        text({ words: `shot-0${i}.mp4`, x: 120, y: y + 12, size: 15, colour: C.ink }),
        text({ words: `00:0${3 + (i % 3)}`, right: 440, y: y + 13, size: 12, colour: C.muted, font: 'mono' }),
      ];
    }),
    box({ x: 56, y: 389, w: 388, h: 1, colour: C.line }),
    box({ x: 41, y: 390, w: 418, h: 59, colour: C.soft }),
    unticked({ x: 60, y: 403 }),
    box({ x: 92, y: 400, w: 18, h: 24, colour: C.line2 }),
    text({ words: 'combined draft (MP4)', x: 120, y: 404, size: 15, colour: C.faint }),
    box({ x: 354, y: 401, w: 86, h: 22, colour: C.line }),
    text({ words: 'SKIP', centre: 397, y: 405, size: 12, colour: C.muted, font: 'bold' }),

    arrow({ x: 472, y: 300, length: 54, colour: C.brand }),

    card({ x: 540, y: 150, w: 380, h: 300 }),
    tabs({ x: 560, y: 162, names: ['Media', 'Audio', 'Text', 'Captions'] }),
    box({ x: 541, y: 187, w: 378, h: 1, colour: C.line }),
    button({ x: 560, y: 202, w: 150, h: 38, label: '+  Import', filled: true }),
    text({ words: 'Local  ·  5 items', x: 724, y: 214, size: 13, colour: C.muted }),
    range(5).map((i) => {
      const x = 560 + (i % 3) * 118;
      const y = 258 + Math.trunc(i / 3) * 94;
      return [
        scene({ x, y, w: 104, h: 60, subject: x + 30 + i * 10 }),
        text({ words: `shot-0${i}.mp4`, x, y: y + 66, size: 11, colour: C.ink2 }),
      ];
    }),
    outline({ x: 560, y: 258, w: 104, h: 60, colour: C.brand, thickness: 3 }),
  ],

  // The media bin, an excerpt of cuts.tsv, and the shots end to end on the
  // timeline, the first dragged to 00:00.
  sequence: () => {
    const widths = [150, 130, 170, 120, 160];
    const colours = [C.brand, C.brand2, C.brandDark, C.brand3, C.brand2];
    const starts = widths.map((_, i) => 80 + widths.slice(0, i).reduce((a, b) => a + b, 0));
    return [
      card({ x: 40, y: 150, w: 560, h: 108 }),
      text({ words: 'Media', x: 56, y: 160, size: 13, colour: C.ink, font: 'bold' }),
      range(5).map((i) => {
        const x = 56 + i * 106;
        return [
          scene({ x, y: 180, w: 96, h: 54, subject: x + 24 + i * 12 }),
          text({ words: `shot-0${i}.mp4`, x, y: 239, size: 11, colour: C.ink2 }),
        ];
      }),
      outline({ x: 56, y: 180, w: 96, h: 54, colour: C.brand, thickness: 3 }),
      card({ x: 616, y: 150, w: 304, h: 108 }),
      text({ words: 'cuts.tsv', x: 632, y: 160, size: 13, colour: C.ink, font: 'bold' }),
      box({ x: 632, y: 181, w: 272, h: 1, colour: C.line }),
      text({ words: 'shot      timeline_s', x: 632, y: 187, size: 12, colour: C.muted, font: 'mono' }),
      text({ words: '00        0.00', x: 632, y: 205, size: 12, colour: C.ink, font: 'mono' }),
      text({ words: '01        3.75', x: 632, y: 221, size: 12, colour: C.ink, font: 'mono' }),
      text({ words: '02        7.00', x: 632, y: 237, size: 12, colour: C.ink, font: 'mono' }),
      box({ x: 714, y: 202, w: 70, h: 16, colour: see(C.brand, 0.12) }),
      timeline({ x: 40, y: 274, w: 880, h: 176 }),
      track({ x: 41, y: 322, w: 878, h: 78 }),
      range(5).map((i) => {
        const x = starts[i];
        return [
          clip({ x, y: 328, w: widths[i] - 2, h: 66, colour: colours[i], name: `shot-0${i}` }),
          filmstrip({ x, y: 350, w: widths[i] - 2, h: 22, colour: colours[i] }),
          box({ x, y: 402, w: 1, h: 10, colour: C.ink2 }),
          text({ words: ((x - 80) / 40).toFixed(2), x: x + 4, y: 404, size: 11, colour: C.ink2, font: 'mono' }),
        ];
      }),
      text({ words: 'start', x: 48, y: 404, size: 11, colour: C.muted }),
      dashes({ x: 103, top: 262, bottom: 312, colour: C.brand }),
      text({ words: '▼', centre: 104, y: 306, size: 16, colour: C.brand }),
      text({ words: 'drag to 00:00', x: 118, y: 288, size: 12, colour: C.brand, font: 'bold' }),
    ];
  },

  // The selected clip's right edge dragged left; the clips after it follow; then
  // the playhead plays across the new cut.
  trim: () => {
    const drag = ease(1.6, 2.8);
    const edge = (offset) => `460${offset}-110*${drag}`;
    return [
      timeline({ x: 40, y: 150, w: 880, h: 300 }),
      track({ x: 41, y: 236, w: 878, h: 100 }),
      track({ x: 41, y: 344, w: 878, h: 50 }),
      clip({ x: 80, y: 244, w: 380, h: 84, colour: C.brand, name: 'shot-01' }),
      filmstrip({ x: 80, y: 270, w: 380, h: 30, colour: C.brand }),
      text({ words: '9.5s', x: 89, y: 308, size: 11, colour: see(C.white, 0.85), font: 'mono', when: before(2.8) }),
      text({ words: '6.8s', x: 89, y: 308, size: 11, colour: see(C.white, 0.85), font: 'mono', when: after(2.8) }),
      outline({ x: 80, y: 244, w: 380, h: 84, colour: C.white, thickness: 2 }),
      box({ x: 80, y: 244, w: 8, h: 84, colour: C.white }),
      box({ x: 83, y: 278, w: 2, h: 16, colour: C.ink2 }),
      wave({ x: 88, y: 369, w: 368, h: 40, seed: 1, amplitude: 1, colour: C.brand3 }),
      // Everything right of the edge: the following clips, sliding left.
      layer({ w: 459, h: 158, colour: C.track, x: edge(''), y: 236 }, [
        box({ x: 0, y: 100, w: 459, h: 8, colour: C.card }),
        clip({ x: 2, y: 8, w: 258, h: 84, colour: C.brand2, name: 'shot-02', length: '6.5s' }),
        filmstrip({ x: 2, y: 34, w: 258, h: 30, colour: C.brand2 }),
        clip({ x: 262, y: 8, w: 170, h: 84, colour: C.brand3, name: 'shot-03', length: '4.3s' }),
        filmstrip({ x: 262, y: 34, w: 170, h: 30, colour: C.brand3 }),
        wave({ x: 6, y: 133, w: 250, h: 40, seed: 4, amplitude: 0.9, colour: C.brand4 }),
        wave({ x: 266, y: 133, w: 162, h: 40, seed: 7, amplitude: 0.8, colour: C.brand4 }),
      ]),
      // The right handle of the selected clip, with its labels.
      moving({ w: 8, h: 84, colour: C.white, x: edge('-8'), y: 244 }),
      moving({ w: 2, h: 16, colour: C.ink2, x: edge('-5'), y: 278 }),
      text({ words: '↔', x: edge('-16'), y: 204, size: 22, colour: C.ink, font: 'bold', when: before(3) }),
      text({ words: 'right edge', x: edge('-112'), y: 209, size: 13, colour: C.brand, font: 'bold', when: before(1.6) }),
      text({ words: '−2.7s', x: edge('-74'), y: 209, size: 13, colour: C.brand, font: 'bold',
        when: `${after(2.7)}*${before(3)}` }),
      // The playhead: parked, then played across the join.
      playhead({ x: `200+330*${ease(3.05, 4.4)}`, top: 180, bottom: 440 }),
      text({ words: '▶  listening across the cut', x: 600, y: 410, size: 13, colour: C.brand, font: 'bold',
        when: after(3) }),
    ];
  },

  // The playhead moves to the cut, Split (⌘B) is pressed, and the clip becomes two pieces.
  split: () => {
    const pressing = between(1.5, 3);
    return [
      card({ x: 40, y: 150, w: 880, h: 46 }),
      button({ x: 56, y: 158, w: 36, h: 30, label: '↶' }),
      button({ x: 98, y: 158, w: 36, h: 30, label: '↷' }),
      box({ x: 146, y: 162, w: 1, h: 22, colour: C.line }),
      button({ x: 158, y: 158, w: 96, h: 30, label: 'Split' }),
      button({ x: 158, y: 158, w: 96, h: 30, label: 'Split', filled: true, when: pressing }),
      button({ x: 262, y: 158, w: 86, h: 30, label: 'Delete' }),
      button({ x: 356, y: 158, w: 86, h: 30, label: 'Freeze' }),
      button({ x: 450, y: 158, w: 76, h: 30, label: 'Crop' }),
      box({ x: 264, y: 196, w: 80, h: 24, colour: C.ink, when: pressing }),
      text({ words: '⌘B', centre: 304, y: 199, size: 14, colour: C.white, when: pressing }),
      text({ words: '▲', centre: 206, y: 196, size: 14, colour: C.ink, font: 'bold', when: pressing }),
      text({ words: '00:06:15', right: 904, y: 167, size: 13, colour: C.muted, font: 'mono' }),
      timeline({ x: 40, y: 226, w: 880, h: 224 }),
      track({ x: 41, y: 288, w: 878, h: 96 }),
      clip({ x: 100, y: 294, w: 720, h: 84, colour: C.brand, name: 'shot-02' }),
      filmstrip({ x: 100, y: 320, w: 720, h: 32, colour: C.brand }),
      // One selected clip until the split...
      outline({ x: 100, y: 294, w: 720, h: 84, colour: C.white, thickness: 2, when: before(3) }),
      box({ x: 100, y: 294, w: 8, h: 84, colour: C.white, when: before(3) }),
      box({ x: 812, y: 294, w: 8, h: 84, colour: C.white, when: before(3) }),
      // ...then two pieces meeting at the cut, the second one selected.
      box({ x: 429, y: 294, w: 3, h: 84, colour: C.white, when: after(3) }),
      text({ words: 'shot-02', x: 441, y: 302, size: 12, colour: C.white, font: 'bold', when: after(3) }),
      outline({ x: 432, y: 294, w: 388, h: 84, colour: C.white, thickness: 2, when: after(3) }),
      box({ x: 812, y: 294, w: 8, h: 84, colour: C.white, when: after(3) }),
      box({ x: 432, y: 294, w: 8, h: 84, colour: C.white, when: after(3) }),
      box({ x: 452, y: 394, w: 2, h: 12, colour: C.brand, when: after(3) }),
      text({ words: 'both pieces in place — no gap', x: 462, y: 394, size: 12, colour: C.brand, font: 'bold',
        when: after(3) }),
      playhead({ x: `150+280*${ease(0.15, 1.1)}`, top: 256, bottom: 430 }),
    ];
  },

  // Before: the unwanted middle marked between two splits. After: the gap closed.
  cut: () => [
    timeline({ x: 40, y: 150, w: 880, h: 300 }),
    text({ words: 'BEFORE', x: 56, y: 190, size: 12, colour: C.muted, font: 'bold' }),
    track({ x: 41, y: 208, w: 878, h: 80 }),
    clip({ x: 100, y: 214, w: 220, h: 68, colour: C.brand, name: 'shot-03' }),
    box({ x: 320, y: 214, w: 200, h: 68, colour: C.brand5 }),
    range(16).map((i) => box({ x: 326 + i * 12, y: 214, w: 5, h: 68, colour: C.brand6 })),
    outline({ x: 320, y: 214, w: 200, h: 68, colour: C.ink, thickness: 2 }),
    text({ words: 'unwanted', centre: 420, y: 238, size: 13, colour: C.brandDark, font: 'bold' }),
    clip({ x: 520, y: 214, w: 300, h: 68, colour: C.brand, name: 'shot-03' }),
    dashes({ x: 319, top: 196, bottom: 300, colour: C.ink }),
    dashes({ x: 519, top: 196, bottom: 300, colour: C.ink }),
    text({ words: '✂', centre: 320, y: 180, size: 14, colour: C.ink }),
    text({ words: '✂', centre: 520, y: 180, size: 14, colour: C.ink }),
    box({ x: 380, y: 296, w: 80, h: 26, colour: C.ink }),
    text({ words: 'Delete', centre: 420, y: 301, size: 13, colour: C.white, font: 'bold' }),
    text({ words: 'AFTER', x: 56, y: 334, size: 12, colour: C.muted, font: 'bold' }),
    track({ x: 41, y: 352, w: 878, h: 80 }),
    clip({ x: 100, y: 358, w: 220, h: 68, colour: C.brand, name: 'shot-03' }),
    clip({ x: 322, y: 358, w: 300, h: 68, colour: C.brand, name: 'shot-03' }),
    box({ x: 320, y: 352, w: 2, h: 80, colour: C.ink }),
    box({ x: 318, y: 346, w: 6, h: 6, colour: C.ink }),
    text({ words: 'gap closed — play across the join', x: 640, y: 382, size: 13, colour: C.brand, font: 'bold' }),
  ],

  // The second clip slides up to the first, an effect is dragged onto the join,
  // and Duration grows the transition before it plays.
  transition: () => {
    const slide = ease(0.15, 1.1);
    const drag = ease(1.6, 2.6);
    const longer = ease(3.1, '4.0');
    const dragging = between(1.5, 2.7);
    const effectAt = { x: `572+(410-572)*${drag}`, y: `192+(347-192)*${drag}`, when: dragging };
    return [
      card({ x: 40, y: 150, w: 500, h: 120 }),
      text({ words: 'Transition', x: 56, y: 162, size: 14, colour: C.ink, font: 'bold' }),
      text({ words: 'Duration', x: 56, y: 192, size: 13, colour: C.muted }),
      box({ x: 60, y: 224, w: 400, h: 4, colour: C.line2 }),
      moving({ w: 400, h: 4, colour: C.brand, x: `-340+140*${longer}`, y: 224 }),
      // Covers for the slider's filled part where it enters from the left.
      box({ x: 41, y: 220, w: 19, h: 12, colour: C.card }),
      box({ x: 40, y: 220, w: 1, h: 12, colour: C.line2 }),
      box({ x: 0, y: 220, w: 40, h: 12, colour: C.bg }),
      moving({ w: 16, h: 16, colour: C.ink, x: `52+140*${longer}`, y: 218 }),
      box({ x: 476, y: 212, w: 48, h: 26, colour: C.line }),
      text({ words: '0.5s', centre: 500, y: 217, size: 13, colour: C.ink, font: 'mono', when: before(3.5) }),
      text({ words: '0.8s', centre: 500, y: 217, size: 13, colour: C.ink, font: 'mono', when: between(3.5, 3.9) }),
      text({ words: '1.0s', centre: 500, y: 217, size: 13, colour: C.ink, font: 'mono', when: after(3.9) }),
      text({ words: 'Apply to all', x: 56, y: 244, size: 11, colour: C.faint }),
      card({ x: 556, y: 150, w: 364, h: 120 }),
      tabs({ x: 572, y: 160, names: ['Transitions', 'Effects', 'Filters'] }),
      ['Dissolve', 'Blur', 'Slide'].map((name, i) => {
        const x = 572 + i * 114;
        return [
          box({ x, y: 192, w: 100, h: 50, colour: C.brand5 }),
          box({ x: x + 50, y: 192, w: 50, h: 50, colour: C.brand3 }),
          box({ x: x + 44, y: 192, w: 12, h: 50, colour: C.brand4 }),
          text({ words: name, x, y: 248, size: 11, colour: C.ink2 }),
        ];
      }),
      outline({ x: 572, y: 192, w: 100, h: 50, colour: C.brand, thickness: 3 }),
      timeline({ x: 40, y: 286, w: 880, h: 164 }),
      track({ x: 41, y: 326, w: 878, h: 92 }),
      clip({ x: 100, y: 334, w: 360, h: 76, colour: C.brand, name: 'shot-03' }),
      filmstrip({ x: 100, y: 358, w: 360, h: 28, colour: C.brand }),
      layer({ w: 300, h: 76, colour: C.brand2, x: `560-100*${slide}`, y: 334 }, [
        box({ x: 0, y: 0, w: 2, h: 76, colour: see(C.white, 0.55) }),
        text({ words: 'shot-04', x: 46, y: 8, size: 12, colour: C.white, font: 'bold' }),
        filmstrip({ x: 0, y: 24, w: 300, h: 28, colour: C.brand2 }),
      ]),
      moving({ w: 100, h: 50, colour: C.brand4, ...effectAt }),
      moving({ w: 100, h: 4, colour: C.brand, ...effectAt }),
      // The transition on the join, growing with Duration.
      box({ x: 440, y: 346, w: 40, h: 52, colour: C.white, when: between(2.6, 3.5) }),
      box({ x: 434, y: 346, w: 52, h: 52, colour: C.white, when: between(3.5, 3.9) }),
      box({ x: 428, y: 346, w: 64, h: 52, colour: C.white, when: after(3.9) }),
      text({ words: '⋈', centre: 460, y: 360, size: 20, colour: C.brand, font: 'bold', when: after(2.6) }),
      playhead({ x: `330+260*${ease('3.0', 4.45)}`, top: 312, bottom: 440, when: after(3) }),
    ];
  },

  // The Ratio menu with 9:16 chosen, and the three draft canvases to scale.
  frame: () => [
    card({ x: 40, y: 150, w: 230, h: 300 }),
    text({ words: 'Ratio', x: 56, y: 162, size: 14, colour: C.ink, font: 'bold' }),
    box({ x: 41, y: 188, w: 228, h: 1, colour: C.line }),
    ['Original', '16:9', '9:16', '4:5', '1:1', '4:3'].map((ratio, i) => {
      const y = 198 + i * 40;
      if (i !== 2) return text({ words: ratio, x: 64, y: y + 9, size: 14, colour: C.ink2 });
      return [
        box({ x: 49, y, w: 212, h: 34, colour: C.brand7 }),
        box({ x: 49, y, w: 3, h: 34, colour: C.brand }),
        text({ words: ratio, x: 64, y: y + 9, size: 14, colour: C.brand, font: 'bold' }),
        text({ words: '✓', right: 248, y: y + 8, size: 15, colour: C.brand, font: 'bold' }),
      ];
    }),
    text({ words: 'Match the platform draft:', x: 300, y: 156, size: 13, colour: C.muted }),
    card({ x: 296, y: 182, w: 624, h: 268 }),
    outline({ x: 316, y: 214, w: 101, h: 180, colour: C.brand, thickness: 3 }),
    scene({ x: 319, y: 217, w: 95, h: 174, subject: 368 }),
    text({ words: '9:16', x: 316, y: 404, size: 15, colour: C.brand, font: 'bold' }),
    text({ words: 'vertical', x: 316, y: 424, size: 12, colour: C.muted }),
    outline({ x: 441, y: 214, w: 144, h: 180, colour: C.line2, thickness: 2 }),
    scene({ x: 443, y: 216, w: 140, h: 176, subject: 513 }),
    text({ words: '4:5', x: 441, y: 404, size: 15, colour: C.ink, font: 'bold' }),
    text({ words: 'portrait', x: 441, y: 424, size: 12, colour: C.muted }),
    outline({ x: 609, y: 214, w: 296, h: 167, colour: C.line2, thickness: 2 }),
    scene({ x: 611, y: 216, w: 292, h: 163, subject: 757 }),
    text({ words: '16:9', x: 609, y: 404, size: 15, colour: C.ink, font: 'bold' }),
    text({ words: 'horizontal', x: 609, y: 424, size: 12, colour: C.muted }),
    box({ x: 356, y: 190, w: 58, h: 20, colour: C.brand }),
    text({ words: 'DRAFT', centre: 385, y: 194, size: 11, colour: C.white, font: 'bold' }),
  ],

  // Crop is opened, the crop box slides over the padded shot to keep the subject,
  // and the start, middle and end are checked.
  crop: () => {
    const shot = { x: 110, y: 220, w: 420, h: 222, picture: 170 };
    const cropBox = { w: 96, from: 60, to: 270 };
    const boxX = `${cropBox.from}+(${cropBox.to}-${cropBox.from})*${ease(1.65, 2.8)}`;
    return [
      card({ x: 40, y: 150, w: 880, h: 46 }),
      button({ x: 56, y: 158, w: 86, h: 30, label: 'Split' }),
      button({ x: 150, y: 158, w: 86, h: 30, label: 'Delete' }),
      button({ x: 244, y: 158, w: 86, h: 30, label: 'Crop' }),
      button({ x: 244, y: 158, w: 86, h: 30, label: 'Crop', filled: true, when: before(1.5) }),
      button({ x: 338, y: 158, w: 86, h: 30, label: 'Mirror' }),
      button({ x: 432, y: 158, w: 86, h: 30, label: 'Rotate' }),
      text({ words: '▲', centre: 287, y: 196, size: 14, colour: C.ink, font: 'bold', when: before(1.5) }),
      card({ x: 40, y: 212, w: 560, h: 238 }),
      box({ x: 41, y: 213, w: 558, h: 236, colour: C.ink2 }),
      // The shot with black padding bands, dimmed outside the crop box.
      layer({ w: shot.w, h: shot.h, colour: C.brand6, x: shot.x, y: shot.y }, [
        box({ x: 0, y: 0, w: shot.w, h: 26, colour: C.black }),
        box({ x: 0, y: shot.h - 26, w: shot.w, h: 26, colour: C.black }),
        scene({ x: 0, y: 26, w: shot.w, h: shot.picture, subject: 318 }),
        cropWindow({ ...cropBox, shotWidth: shot.w, shotHeight: shot.h, h: shot.picture, top: 26, x: boxX }),
      ]),
      text({ words: 'PADDING', x: 124, y: 226, size: 11, colour: see(C.white, 0.8), font: 'bold', when: before(3) }),
      card({ x: 616, y: 212, w: 304, h: 238 }),
      text({ words: 'Crop', x: 632, y: 224, size: 14, colour: C.ink, font: 'bold' }),
      ['Free', '9:16', '4:5', '16:9'].map((ratio, i) => {
        const x = 632 + i * 68;
        const chosen = i === 1;
        return [
          box({ x, y: 252, w: 60, h: 28, colour: chosen ? C.brand : C.line }),
          text({ words: ratio, centre: x + 30, y: 258, size: 13, colour: chosen ? C.white : C.ink2,
            font: chosen ? 'bold' : 'regular' }),
        ];
      }),
      text({ words: 'Check start · middle · end', x: 632, y: 296, size: 12, colour: C.muted }),
      range(3).map((i) => {
        const x = 632 + i * 92;
        const checked = after(`3.${1 + i * 3}`);
        return [
          scene({ x, y: 316, w: 84, h: 48, subject: x + 40 }),
          box({ x: x + 62, y: 320, w: 18, h: 18, colour: C.brand, when: checked }),
          text({ words: '✓', centre: x + 71, y: 323, size: 13, colour: C.white, font: 'bold', when: checked }),
        ];
      }),
      text({ words: 'Keep padding', x: 632, y: 376, size: 12, colour: C.ink2 }),
      // The switch turns on at 3.4 s.
      box({ x: 860, y: 374, w: 40, h: 20, colour: C.line2, when: before(3.4) }),
      box({ x: 862, y: 376, w: 16, h: 16, colour: C.white, when: before(3.4) }),
      box({ x: 860, y: 374, w: 40, h: 20, colour: C.brand, when: after(3.4) }),
      box({ x: 882, y: 376, w: 16, h: 16, colour: C.white, when: after(3.4) }),
      button({ x: 632, y: 404, w: 130, h: 34, label: 'Reset' }),
      button({ x: 774, y: 404, w: 130, h: 34, label: 'Confirm', filled: true, when: after(3) }),
      button({ x: 774, y: 404, w: 130, h: 34, label: 'Confirm', when: before(3) }),
    ];
  },

  // Two clips; the louder one selected and its Volume lowered in the Basic panel.
  audio: () => [
    timeline({ x: 40, y: 150, w: 560, h: 300 }),
    track({ x: 41, y: 206, w: 558, h: 132 }),
    clip({ x: 70, y: 214, w: 250, h: 116, colour: C.brand3, name: 'shot-04' }),
    box({ x: 70, y: 262, w: 250, h: 68, colour: C.brand2 }),
    wave({ x: 76, y: 296, w: 240, h: 28, seed: 2, amplitude: 0.7, colour: see(C.white, 0.9) }),
    clip({ x: 322, y: 214, w: 250, h: 116, colour: C.brand, name: 'shot-05' }),
    box({ x: 322, y: 262, w: 250, h: 68, colour: C.brandDark }),
    wave({ x: 328, y: 296, w: 240, h: 62, seed: 5, amplitude: 1, colour: C.white }),
    outline({ x: 322, y: 214, w: 250, h: 116, colour: C.white, thickness: 2 }),
    box({ x: 322, y: 214, w: 8, h: 116, colour: C.white }),
    box({ x: 564, y: 214, w: 8, h: 116, colour: C.white }),
    playhead({ x: 448, top: 184, bottom: 440 }),
    text({ words: 'speech level', x: 70, y: 350, size: 12, colour: C.muted }),
    box({ x: 70, y: 370, w: 250, h: 8, colour: C.line }),
    box({ x: 70, y: 370, w: 150, h: 8, colour: C.brand4 }),
    text({ words: 'louder speech', x: 322, y: 350, size: 12, colour: C.brand, font: 'bold' }),
    box({ x: 322, y: 370, w: 250, h: 8, colour: C.line }),
    box({ x: 322, y: 370, w: 232, h: 8, colour: C.brand }),
    box({ x: 470, y: 366, w: 2, h: 16, colour: C.ink }),
    text({ words: '−18 dB', x: 70, y: 394, size: 11, colour: C.faint, font: 'mono' }),
    text({ words: '−9 dB', x: 322, y: 394, size: 11, colour: C.faint, font: 'mono' }),
    card({ x: 616, y: 150, w: 304, h: 300 }),
    tabs({ x: 632, y: 162, names: ['Audio', 'Video', 'Speed', 'Animation'] }),
    box({ x: 617, y: 187, w: 302, h: 1, colour: C.line }),
    box({ x: 632, y: 198, w: 58, h: 24, colour: C.brand7 }),
    text({ words: 'Basic', centre: 661, y: 202, size: 13, colour: C.brand, font: 'bold' }),
    text({ words: 'Voice changer', x: 702, y: 202, size: 13, colour: C.muted }),
    text({ words: 'Volume', x: 632, y: 244, size: 14, colour: C.ink, font: 'bold' }),
    box({ x: 846, y: 238, w: 58, h: 26, colour: C.line }),
    text({ words: '−6.0dB', centre: 875, y: 243, size: 13, colour: C.ink, font: 'mono' }),
    box({ x: 636, y: 284, w: 264, h: 4, colour: C.line2 }),
    box({ x: 636, y: 284, w: 150, h: 4, colour: C.brand }),
    box({ x: 778, y: 278, w: 16, h: 16, colour: C.ink }),
    text({ words: '▲', centre: 786, y: 300, size: 12, colour: C.brand, font: 'bold' }),
    text({ words: 'Fade in', x: 632, y: 328, size: 14, colour: C.ink2 }),
    box({ x: 636, y: 356, w: 264, h: 4, colour: C.line2 }),
    box({ x: 634, y: 350, w: 16, h: 16, colour: C.line2 }),
    text({ words: 'Fade out', x: 632, y: 380, size: 14, colour: C.ink2 }),
    box({ x: 636, y: 408, w: 264, h: 4, colour: C.line2 }),
    box({ x: 634, y: 402, w: 16, h: 16, colour: C.line2 }),
    text({ words: '0.0s', right: 904, y: 328, size: 12, colour: C.muted, font: 'mono' }),
    text({ words: '0.0s', right: 904, y: 380, size: 12, colour: C.muted, font: 'mono' }),
  ],

  // The player with the title on screen, Text > Add text, and the title's clip on
  // the track above its shot, its edges setting in and out.
  text: () => [
    card({ x: 40, y: 150, w: 330, h: 300 }),
    text({ words: 'Player', x: 56, y: 162, size: 13, colour: C.ink, font: 'bold' }),
    scene({ x: 56, y: 190, w: 298, h: 168, subject: 260 }),
    box({ x: 96, y: 222, w: 218, h: 40, colour: see(C.black, 0.35) }),
    text({ words: 'Opening title', centre: 205, y: 230, size: 20, colour: C.white, font: 'bold' }),
    outline({ x: 92, y: 218, w: 226, h: 48, colour: C.white, thickness: 2 }),
    [[88, 214], [314, 214], [88, 262], [314, 262]].map(([x, y]) => box({ x, y, w: 8, h: 8, colour: C.white })),
    box({ x: 56, y: 372, w: 298, h: 4, colour: C.line }),
    box({ x: 56, y: 372, w: 120, h: 4, colour: C.brand }),
    text({ words: '00:05:12 / 00:14:00', x: 56, y: 390, size: 12, colour: C.muted, font: 'mono' }),
    text({ words: 'placeholder replaced', centre: 205, y: 418, size: 13, colour: C.muted }),
    card({ x: 386, y: 150, w: 534, h: 56 }),
    tabs({ x: 402, y: 168, names: ['Text', 'Media', 'Audio', 'Stickers', 'Effects'] }),
    button({ x: 760, y: 160, w: 144, h: 36, label: '+  Add text', filled: true }),
    timeline({ x: 386, y: 220, w: 534, h: 230 }),
    text({ words: 'T', x: 394, y: 262, size: 11, colour: C.muted }),
    track({ x: 412, y: 256, w: 507, h: 40 }),
    box({ x: 552, y: 260, w: 164, h: 32, colour: C.brand6 }),
    outline({ x: 552, y: 260, w: 164, h: 32, colour: C.brand, thickness: 2 }),
    box({ x: 552, y: 260, w: 7, h: 32, colour: C.brand }),
    box({ x: 709, y: 260, w: 7, h: 32, colour: C.brand }),
    text({ words: 'T  Opening title', x: 566, y: 268, size: 13, colour: C.brandDark, font: 'bold' }),
    track({ x: 412, y: 304, w: 507, h: 80 }),
    clip({ x: 420, y: 310, w: 130, h: 68, colour: C.brand3, name: 'shot-01' }),
    clip({ x: 552, y: 310, w: 164, h: 68, colour: C.brand, name: 'shot-02' }),
    filmstrip({ x: 552, y: 336, w: 164, h: 26, colour: C.brand }),
    clip({ x: 718, y: 310, w: 180, h: 68, colour: C.brand2, name: 'shot-03' }),
    dashes({ x: 552, top: 384, bottom: 420, colour: C.brand }),
    dashes({ x: 714, top: 384, bottom: 420, colour: C.brand }),
    text({ words: '↔', centre: 553, y: 420, size: 18, colour: C.ink, font: 'bold' }),
    text({ words: '↔', centre: 715, y: 420, size: 18, colour: C.ink, font: 'bold' }),
    text({ words: 'drag to set in / out', x: 740, y: 424, size: 12, colour: C.muted }),
  ],

  // Captions > Add Captions > Import file, the UTF-8 subtitle file, and its blocks
  // on the timeline, one per subtitle.
  srt: () => {
    const menu = [['Captions', 40, 98], ['Add Captions', 162, 124], ['Import file', 310, 110]];
    const subtitles = [
      ['1', '00:00:00,400 --> 00:00:02,600', 'The market opens at dawn.'],
      ['2', '00:00:02,900 --> 00:00:05,100', 'Stalls fill the street.'],
      ['3', '00:00:05,600 --> 00:00:08,200', 'Everyone has a favourite.'],
    ];
    const lineColours = [C.brand, C.muted, C.ink];
    const blocks = [[446, 534], [542, 628], [646, 750], [760, 880]];
    return [
      menu.map(([name, x, w], i) => {
        const last = i === menu.length - 1;
        return [
          box({ x, y: 150, w, h: 30, colour: last ? C.brand : C.line }),
          text({ words: name, centre: x + w / 2, y: 157, size: 13, colour: last ? C.white : C.ink2, font: 'bold' }),
          !last && text({ words: '›', x: x + w + 8, y: 156, size: 14, colour: C.faint, font: 'bold' }),
        ];
      }),
      card({ x: 40, y: 196, w: 330, h: 254 }),
      box({ x: 41, y: 197, w: 328, h: 32, colour: C.soft }),
      box({ x: 41, y: 229, w: 328, h: 1, colour: C.line }),
      text({ words: 'captions.srt', x: 56, y: 206, size: 13, colour: C.ink, font: 'bold' }),
      box({ x: 294, y: 203, w: 62, h: 20, colour: C.brand6 }),
      text({ words: 'UTF-8', centre: 325, y: 206, size: 11, colour: C.brand, font: 'bold' }),
      subtitles.map((lines, block) => lines.map((line, i) =>
        text({ words: line, x: 56, y: 238 + (block * 4 + i) * 18, size: 12, colour: lineColours[i], font: 'mono' }))),
      arrow({ x: 380, y: 322, length: 40, colour: C.brand }),
      timeline({ x: 430, y: 196, w: 490, h: 254 }),
      track({ x: 431, y: 244, w: 488, h: 40 }),
      captionBlocks({ y: 248, spans: blocks, label: 'Caption' }),
      track({ x: 431, y: 292, w: 488, h: 76 }),
      clip({ x: 446, y: 298, w: 220, h: 64, colour: C.brand, name: 'shot-00' }),
      clip({ x: 668, y: 298, w: 236, h: 64, colour: C.brand2, name: 'shot-01' }),
      dashes({ x: 446, top: 372, bottom: 408, colour: C.ink2 }),
      dashes({ x: 533, top: 372, bottom: 408, colour: C.ink2 }),
      text({ words: 'start', x: 446, y: 412, size: 11, colour: C.ink2, font: 'mono' }),
      text({ words: 'end', x: 506, y: 412, size: 11, colour: C.ink2, font: 'mono' }),
      text({ words: 'one block per subtitle', x: 600, y: 412, size: 12, colour: C.muted }),
    ];
  },

  // The Auto Captions panel with its audio source and language, and the generated
  // blocks above the speech they were made from.
  caption: () => {
    const blocks = [[456, 550], [560, 648], [660, 776], [786, 890]];
    const speech = [[456, 96, 1, 1], [560, 88, 3, 0.9], [660, 116, 5, 1], [786, 104, 7, 0.8]];
    return [
      card({ x: 40, y: 150, w: 380, h: 300 }),
      text({ words: 'Auto Captions', x: 56, y: 164, size: 15, colour: C.ink, font: 'bold' }),
      box({ x: 41, y: 192, w: 378, h: 1, colour: C.line }),
      text({ words: 'Audio source', x: 56, y: 206, size: 12, colour: C.muted }),
      field({ x: 56, y: 224, w: 348, h: 34, value: 'Main track · shot-02.mp4' }),
      text({ words: '▾', right: 392, y: 232, size: 14, colour: C.muted }),
      text({ words: 'Spoken language', x: 56, y: 272, size: 12, colour: C.muted }),
      field({ x: 56, y: 290, w: 348, h: 34, value: 'English' }),
      text({ words: '▾', right: 392, y: 298, size: 14, colour: C.muted }),
      unticked({ x: 56, y: 342 }),
      text({ words: 'Clear current captions', x: 84, y: 343, size: 13, colour: C.ink2 }),
      button({ x: 56, y: 386, w: 348, h: 44, label: 'Generate', filled: true }),
      timeline({ x: 436, y: 150, w: 484, h: 300 }),
      track({ x: 437, y: 200, w: 482, h: 40 }),
      captionBlocks({ y: 204, spans: blocks, label: 'Auto' }),
      track({ x: 437, y: 248, w: 482, h: 70 }),
      clip({ x: 452, y: 254, w: 452, h: 58, colour: C.brand, name: 'shot-02' }),
      filmstrip({ x: 452, y: 276, w: 452, h: 30, colour: C.brand }),
      track({ x: 437, y: 326, w: 482, h: 60 }),
      speech.map(([x, w, seed, amplitude]) => wave({ x, y: 356, w, h: 44, seed, amplitude, colour: C.brand3 })),
      text({ words: 'speech', x: 452, y: 398, size: 12, colour: C.muted }),
      box({ x: 452, y: 420, w: 110, h: 22, colour: C.brand7 }),
      text({ words: 'GENERATED', centre: 507, y: 424, size: 11, colour: C.brand, font: 'bold' }),
    ];
  },

  // A caption on a phone-shaped preview, clear of the platform's controls; its words,
  // size, position and times in the edit panel; its block on the timeline.
  proofread: () => [
    box({ x: 54, y: 148, w: 160, h: 300, colour: C.ink }),
    scene({ x: 60, y: 156, w: 148, h: 264, subject: 134 }),
    range(3).map((i) => box({ x: 180, y: 268 + i * 34, w: 22, h: 22, colour: see(C.white, 0.75) })),
    box({ x: 66, y: 378, w: 96, h: 6, colour: see(C.white, 0.7) }),
    box({ x: 66, y: 392, w: 70, h: 6, colour: see(C.white, 0.7) }),
    outline({ x: 60, y: 364, w: 148, h: 56, colour: see(C.white, 0.9), thickness: 1 }),
    box({ x: 72, y: 318, w: 100, h: 26, colour: see(C.black, 0.45) }),
    text({ words: 'Hello, Nok!', centre: 122, y: 324, size: 12, colour: C.white, font: 'bold' }),
    outline({ x: 70, y: 316, w: 104, h: 30, colour: C.brand, thickness: 2 }),
    box({ x: 84, y: 432, w: 100, h: 4, colour: C.ink2 }),
    card({ x: 232, y: 150, w: 320, h: 300 }),
    tabs({ x: 248, y: 162, names: ['Text', 'Style', 'Animation'] }),
    box({ x: 233, y: 187, w: 318, h: 1, colour: C.line }),
    field({ x: 248, y: 202, w: 288, h: 38, value: 'Hello, Nok!' }),
    box({ x: 352, y: 210, w: 2, h: 22, colour: C.brand }),
    text({ words: 'Size', x: 248, y: 256, size: 12, colour: C.muted }),
    box({ x: 300, y: 262, w: 200, h: 4, colour: C.line2 }),
    box({ x: 300, y: 262, w: 92, h: 4, colour: C.brand }),
    box({ x: 386, y: 256, w: 16, h: 16, colour: C.ink }),
    text({ words: '8', right: 536, y: 256, size: 12, colour: C.ink, font: 'mono' }),
    text({ words: 'Position', x: 248, y: 292, size: 12, colour: C.muted }),
    field({ x: 316, y: 284, w: 98, h: 30, value: 'X  0' }),
    field({ x: 424, y: 284, w: 112, h: 30, value: 'Y  −420' }),
    text({ words: 'Start', x: 248, y: 334, size: 12, colour: C.muted }),
    field({ x: 316, y: 326, w: 98, h: 30, value: '00:03.20' }),
    text({ words: 'End', x: 424, y: 334, size: 12, colour: C.muted }),
    field({ x: 456, y: 326, w: 80, h: 30, value: '05.10' }),
    text({ words: '✓  name checked', x: 248, y: 378, size: 13, colour: C.brand, font: 'bold' }),
    text({ words: '✓  clear of platform controls', x: 248, y: 402, size: 13, colour: C.brand, font: 'bold' }),
    timeline({ x: 568, y: 150, w: 352, h: 300 }),
    track({ x: 569, y: 200, w: 350, h: 40 }),
    box({ x: 586, y: 204, w: 90, h: 32, colour: C.brand5 }),
    box({ x: 586, y: 204, w: 3, h: 32, colour: C.brand }),
    text({ words: 'Welcome', x: 594, y: 213, size: 11, colour: C.brandDark, font: 'bold' }),
    box({ x: 680, y: 204, w: 110, h: 32, colour: C.brand }),
    outline({ x: 680, y: 204, w: 110, h: 32, colour: C.white, thickness: 2 }),
    box({ x: 680, y: 204, w: 6, h: 32, colour: C.white }),
    box({ x: 784, y: 204, w: 6, h: 32, colour: C.white }),
    text({ words: 'Hello, Nok!', x: 692, y: 213, size: 11, colour: C.white, font: 'bold' }),
    box({ x: 794, y: 204, w: 104, h: 32, colour: C.brand5 }),
    box({ x: 794, y: 204, w: 3, h: 32, colour: C.brand }),
    text({ words: 'See you', x: 802, y: 213, size: 11, colour: C.brandDark, font: 'bold' }),
    track({ x: 569, y: 248, w: 350, h: 60 }),
    clip({ x: 586, y: 254, w: 312, h: 48, colour: C.brand2, name: 'shot-01' }),
    track({ x: 569, y: 316, w: 350, h: 64 }),
    wave({ x: 588, y: 348, w: 90, h: 46, seed: 2, amplitude: 1, colour: C.brand3 }),
    wave({ x: 684, y: 348, w: 102, h: 46, seed: 6, amplitude: 1, colour: C.brand4 }),
    wave({ x: 796, y: 348, w: 100, h: 46, seed: 9, amplitude: 0.8, colour: C.brand3 }),
    playhead({ x: 684, top: 182, bottom: 440 }),
    text({ words: 'block start = first word', x: 692, y: 396, size: 12, colour: C.muted }),
  ],

  // The whole edit playing (Space) beside the list of what to watch for.
  review: () => {
    const checks = ['No gaps between shots', 'No unintended silence', 'No clipped speech', 'Text inside the frame',
      'Final duration checked'];
    return [
      card({ x: 40, y: 150, w: 560, h: 300 }),
      box({ x: 56, y: 166, w: 528, h: 226, colour: '0x1F2937' }),
      scene({ x: 156, y: 178, w: 328, h: 202, subject: 390 }),
      box({ x: 56, y: 166, w: 100, h: 226, colour: '0x1F2937' }),
      box({ x: 484, y: 166, w: 100, h: 226, colour: '0x1F2937' }),
      box({ x: 290, y: 246, w: 60, h: 60, colour: see(C.black, 0.5) }),
      text({ words: '▶', centre: 323, y: 254, size: 36, colour: C.white }),
      box({ x: 56, y: 404, w: 528, h: 4, colour: C.line }),
      box({ x: 56, y: 404, w: 360, h: 4, colour: C.brand }),
      box({ x: 410, y: 398, w: 14, h: 14, colour: C.brand }),
      text({ words: '00:12:10', x: 56, y: 420, size: 13, colour: C.ink, font: 'mono' }),
      text({ words: 'total 00:18:00', right: 584, y: 420, size: 13, colour: C.muted, font: 'mono' }),
      box({ x: 270, y: 414, w: 100, h: 28, colour: C.ink }),
      text({ words: 'Space', centre: 320, y: 420, size: 13, colour: C.white, font: 'bold' }),
      card({ x: 616, y: 150, w: 304, h: 300 }),
      text({ words: 'Watch the whole edit', x: 632, y: 164, size: 15, colour: C.ink, font: 'bold' }),
      box({ x: 617, y: 192, w: 302, h: 1, colour: C.line }),
      checks.map((check, i) => {
        const y = 208 + i * 44;
        return [
          i < 3 ? ticked({ x: 632, y }) : unticked({ x: 632, y }),
          text({ words: check, x: 662, y: y + 1, size: 14, colour: C.ink2 }),
        ];
      }),
      box({ x: 632, y: 424, w: 272, h: 6, colour: C.line }),
      box({ x: 632, y: 424, w: 164, h: 6, colour: C.brand }),
    ];
  },

  // Export at the window's top right, the export dialog set like the draft, and the
  // saved file played back.
  export: () => {
    const settings = [
      ['Name', 'draft-final'], ['Export to', 'Movies/Exports'], ['Resolution', '1080 × 1920  (as draft)'],
      ['Format', 'MP4'], ['Codec', 'H.264'], ['Frame rate', '30fps'],
    ];
    return [
      card({ x: 40, y: 150, w: 560, h: 44 }),
      box({ x: 41, y: 151, w: 558, h: 42, colour: C.soft }),
      text({ words: 'Untitled project · 00:18', x: 56, y: 163, size: 13, colour: C.muted }),
      button({ x: 498, y: 156, w: 90, h: 32, label: 'Export', filled: true }),
      text({ words: '▲', centre: 543, y: 194, size: 14, colour: C.ink, font: 'bold' }),
      box({ x: 44, y: 212, w: 560, h: 238, colour: C.line }),
      card({ x: 40, y: 208, w: 560, h: 238 }),
      text({ words: 'Export', x: 56, y: 218, size: 15, colour: C.ink, font: 'bold' }),
      text({ words: '×', right: 584, y: 216, size: 16, colour: C.muted }),
      box({ x: 41, y: 242, w: 558, h: 1, colour: C.line }),
      settings.map(([label, value], i) => {
        const y = 250 + i * 32;
        return [
          text({ words: label, x: 56, y: y + 8, size: 13, colour: C.muted }),
          field({ x: 170, y, w: 260, h: 28, value }),
          // The settings after the first two are menus.
          i >= 2 && text({ words: '▾', right: 420, y: y + 6, size: 13, colour: C.muted }),
        ];
      }),
      button({ x: 448, y: 346, w: 136, h: 34, label: 'Export', filled: true }),
      button({ x: 448, y: 390, w: 136, h: 34, label: 'Cancel' }),
      card({ x: 616, y: 150, w: 304, h: 300 }),
      text({ words: 'Saved file', x: 632, y: 164, size: 15, colour: C.ink, font: 'bold' }),
      box({ x: 617, y: 192, w: 302, h: 1, colour: C.line }),
      scene({ x: 632, y: 206, w: 272, h: 153, subject: 770 }),
      box({ x: 746, y: 260, w: 44, h: 44, colour: see(C.black, 0.45) }),
      text({ words: '▶', centre: 769, y: 266, size: 26, colour: C.white }),
      text({ words: 'draft-final.mp4', x: 632, y: 372, size: 14, colour: C.ink, font: 'bold' }),
      text({ words: '1080×1920 · H.264 · 30 fps', x: 632, y: 396, size: 12, colour: C.muted, font: 'mono' }),
      text({ words: '✓  plays locally', x: 632, y: 420, size: 13, colour: C.brand, font: 'bold' }),
    ];
  },
};

/**
 * The crop box over the shot: outside it the shot is dimmed by a sliding mask with a
 * clear window; the box has rule-of-thirds lines and corner handles. Ends the shot's
 * own canvas, whose content it overlays.
 */
function cropWindow({ w, h, top, x, shotWidth, shotHeight }) {
  return custom((g) => {
    const shot = g.current;
    const handle = `color=${C.ink}:t=fill:replace=1`;
    const rule = 'color=white@0.6:t=fill:replace=1';
    const third = (n) => Math.trunc(n / 3);
    const twoThirds = (n) => Math.trunc((n * 2) / 3);
    g.script += `color=c=black@0.55:s=${shotWidth * 3}x${shotHeight}:r=30:d=${g.seconds},format=yuva420p,` +
      `drawbox=x=${shotWidth}:y=${top}:w=${w}:h=${h}:color=black@0:t=fill:replace=1[mask];`;
    g.script += `color=c=black@0:s=${w}x${h}:r=30:d=${g.seconds},format=yuva420p,` +
      `drawbox=x=0:y=0:w=${w}:h=${h}:color=${C.brand}:t=3:replace=1,` +
      `drawbox=x=${third(w)}:y=0:w=1:h=${h}:${rule},` +
      `drawbox=x=${twoThirds(w)}:y=0:w=1:h=${h}:${rule},` +
      `drawbox=x=0:y=${third(h)}:w=${w}:h=1:${rule},` +
      `drawbox=x=0:y=${twoThirds(h)}:w=${w}:h=1:${rule},` +
      [[0, 0], [w - 18, 0], [0, h - 5], [w - 18, h - 5]]
        .map(([hx, hy], i) => {
          const vx = i % 2 ? w - 5 : 0;
          const vy = i < 2 ? 0 : h - 18;
          return `drawbox=x=${hx}:y=${hy}:w=18:h=5:${handle},drawbox=x=${vx}:y=${vy}:w=5:h=18:${handle}`;
        }).join(',') + '[cbox];';
    g.script += `[${shot}][mask]overlay=x='-${shotWidth}+${x}':y=0[shot1];`;
    g.script += `[shot1][cbox]overlay=x='${x}':y=${top}[shot2];`;
    g.current = 'shot2';
  });
}

// The page's rating chart: each figure.chart's points (column form, in a
// JSON script element of the figure) drawn with the chart library. x is the
// match's place in the order played, y the rating after it; one line per
// ranked playlist, joined across other playlists' matches. A playlist's
// view (data-view) draws its line alone from the same points. Charts are
// kept by their figure's data-chart, the player's key: the served page,
// whose figures hold no points, has its live script hand them (and new
// ones) to window.vantreloCharts.update, and a new copy of the page's
// section to window.vantreloCharts.keep.
(() => {
  "use strict";
  performance.mark("vantrelo-chart-start");

  // Log times are the player's own clock with no zone: they arrive as
  // seconds counted as if UTC and are shown in UTC, so never shifted.
  const whenFormat = new Intl.DateTimeFormat(undefined, {
    timeZone: "UTC", dateStyle: "medium", timeStyle: "short"});
  const dateFormat = new Intl.DateTimeFormat(undefined, {
    timeZone: "UTC", dateStyle: "medium"});
  // Matches are whole: ticks on whole numbers only.
  const steps = [];
  for (let p = 1; p <= 1e7; p *= 10) steps.push(p, 2 * p, 5 * p);
  const maxSessionMarks = 60;

  // As the page's tables write a change.
  const signed = (n) => (n > 0 ? "+" : "") + n;

  // From the column form to what the chart library draws: x holds every
  // ranked match's number, each line its ratings at its own matches and
  // null elsewhere; owner and place say whose match an index is, and each
  // line's indices which indices are its own.
  function decode(chart) {
    const lists = chart.playlists.map((p) => {
      const match = new Array(p.match.length);
      const time = new Array(p.match.length);
      let m = 0;
      let t = 0;
      for (let k = 0; k < match.length; k++) {
        m += p.match[k];
        match[k] = m;
        if (p.time[k] === null) {
          time[k] = null;
        } else {
          t += p.time[k];
          time[k] = t;
        }
      }
      return {id: p.id, title: p.title, colour: p.colour, dashed: p.dashed,
              match, time, rating: p.rating, won: p.won};
    });
    const owner = new Int32Array(chart.matches + 1).fill(-1);
    const place = new Int32Array(chart.matches + 1);
    lists.forEach((p, i) => p.match.forEach((m, k) => {
      owner[m] = i;
      place[m] = k;
    }));
    let count = 0;
    for (const p of lists) count += p.match.length;
    const x = new Array(count);
    const ys = lists.map(() => new Array(count).fill(null));
    const who = new Int32Array(count);
    const at = new Int32Array(count);
    const indices = lists.map(() => []);
    for (let m = 0, i = 0; m < owner.length; m++) {
      if (owner[m] < 0) continue;
      x[i] = m;
      who[i] = owner[m];
      at[i] = place[m];
      ys[owner[m]][i] = lists[owner[m]].rating[place[m]];
      indices[owner[m]].push(i);
      i++;
    }
    const sessions = [];
    let s = 0;
    for (const step of chart.sessions) sessions.push(s += step);
    return {lists, x, ys, who, at, indices, sessions,
            count: chart.matches, latest: chart.latest ?? null};
  }

  // The period of a range button, as recent form counts it: the view's last
  // data-matches matches, or its matches at or after its latest timed
  // match's time less data-days whole days. The page writes each button's
  // rule from recent form's own list; null for "all" or a name not known.
  function ruleOf(range) {
    for (const button of document.querySelectorAll(".ranges [data-range]")) {
      if (button.dataset.range !== range) continue;
      if (button.dataset.matches) {
        return {matches: Number(button.dataset.matches)};
      }
      if (button.dataset.days) return {days: Number(button.dataset.days)};
    }
    return null;
  }
  const daySeconds = 86400;

  // The x scale's [min, max] that shows a range: from its first point on
  // the chart to the last point; "all" (or a name not known) shows every
  // point. null when no point is in the range, as in a view whose latest
  // matches are unrated. One point alone is shown a match either side.
  function rangeOf(d, range) {
    if (d.x.length === 0) return null;
    const last = d.x[d.x.length - 1];
    const rule = ruleOf(range);
    let first = 0;
    if (rule?.matches) {
      first = firstAtLeast(d.x, d.count - rule.matches);
    } else if (rule) {
      if (d.latest === null) return null;
      const from = d.latest - rule.days * daySeconds;
      first = d.x.findIndex((m, i) => {
        const t = d.lists[d.who[i]].time[d.at[i]];
        return t !== null && t >= from;
      });
      if (first < 0) return null;
    }
    if (first >= d.x.length) return null;
    const min = d.x[first];
    return min === last ? [min - 1, last + 1] : [min, last];
  }

  // The first index of an ascending array whose value is v or more.
  function firstAtLeast(sorted, v) {
    let lo = 0;
    let hi = sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sorted[mid] < v) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // The index of the line's only point among indices i0 to i1, or -1 when
  // it has none or several there.
  function lonePoint(d, line, [i0, i1]) {
    const own = d.indices[line];
    const k = firstAtLeast(own, i0);
    if (k >= own.length || own[k] > i1) return -1;
    return k + 1 < own.length && own[k + 1] <= i1 ? -1 : own[k];
  }

  // The match at index i of the chart's data.
  function matchAt(d, i) {
    const p = d.lists[d.who[i]];
    const k = d.at[i];
    return {playlist: p.title, rating: p.rating[k],
            change: k > 0 ? p.rating[k] - p.rating[k - 1] : null,
            time: p.time[k], win: p.won[k] === "W"};
  }

  // The time of the ranked match nearest to match number v that has one.
  function timeNear(d, v) {
    const lo = Math.min(firstAtLeast(d.x, v), d.x.length - 1);
    for (let r = 0; r < d.x.length; r++) {
      for (const i of [lo - r, lo + r]) {
        if (i < 0 || i >= d.x.length) continue;
        const t = d.lists[d.who[i]].time[d.at[i]];
        if (t !== null) return t;
      }
      if (lo - r < 0 && lo + r >= d.x.length) break;
    }
    return null;
  }

  // While the pointer is off the chart: the latest rating and the change
  // over the whole history; on it: the rating as of the match pointed at.
  function legendValue(d, line, idx) {
    const p = d.lists[line];
    if (idx == null) {
      const last = p.rating[p.rating.length - 1];
      return last + " (" + signed(last - p.rating[0]) + ")";
    }
    for (let i = idx; i >= 0; i--) {
      if (d.ys[line][i] !== null) return String(d.ys[line][i]);
    }
    return "\u2013";
  }

  function span(field, text, cls) {
    const e = document.createElement("span");
    e.dataset.field = field;
    if (cls) e.className = cls;
    e.textContent = text;
    return e;
  }

  // A touch screen taps for a match; it cannot drag out a zoom.
  const touch = matchMedia("(pointer: coarse)");

  function showReadout(readout, d, idx) {
    if (idx == null || idx >= d.x.length) {
      readout.replaceChildren(touch.matches ? "Tap the chart for a match." :
          "Point at the chart for a match; drag to zoom in, double-click " +
          "for the whole history.");
      return;
    }
    const m = matchAt(d, idx);
    readout.replaceChildren(
        span("when", m.time === null ? "time unknown"
                                     : whenFormat.format(m.time * 1000)),
        " \u00b7 ", span("playlist", m.playlist),
        " \u00b7 ", span("rating", String(m.rating)),
        " ", span("change", m.change === null ? "(first rating)"
                                              : "(" + signed(m.change) + ")"),
        " \u00b7 ", span("result", m.win ? "W" : "L", m.win ? "win" : "loss"));
  }

  // A dashed line where each session starts, when few enough are in view
  // to tell apart; under the lines.
  function drawSessions(u, d) {
    const {min, max} = u.scales.x;
    const shown = d.sessions.filter((s) => s > 0 && s >= min && s <= max);
    if (shown.length === 0 || shown.length > maxSessionMarks) return;
    const ctx = u.ctx;
    const {top, height} = u.bbox;
    ctx.save();
    ctx.strokeStyle = getComputedStyle(u.root)
        .getPropertyValue("--session-mark").trim();
    ctx.lineWidth = devicePixelRatio;
    ctx.setLineDash([3 * devicePixelRatio, 3 * devicePixelRatio]);
    ctx.beginPath();
    for (const s of shown) {
      const px = Math.round(u.valToPos(s - 0.5, "x", true)) + 0.5;
      ctx.moveTo(px, top);
      ctx.lineTo(px, top + height);
    }
    ctx.stroke();
    ctx.restore();
  }

  // When the first chart is on the canvas: the library draws after the
  // script's own task, so the end of this script would be too early.
  let drawn = false;
  function markDrawn() {
    if (drawn) return;
    drawn = true;
    performance.mark("vantrelo-chart-drawn");
  }

  // Room right of the plot for half of a date as wide as the last one, so
  // a label at the chart's end stays whole (the library leaves less).
  function rightRoom(d) {
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = "12px system-ui, sans-serif";
    const t = d.x.length === 0 ? null : timeNear(d, d.x[d.x.length - 1]);
    const text = t === null ? "#" + (d.x.length + 1) :
      dateFormat.format(t * 1000);
    return Math.ceil(ctx.measureText(text).width / 2) + 8;
  }

  function size(figure) {
    const width = Math.max(figure.clientWidth, 200);
    return {width, height: Math.round(Math.min(360, Math.max(220, width * 0.5)))};
  }

  class RatingChart {
    constructor(figure, chart) {
      this.figure = figure;
      this.readout = figure.querySelector(".readout");
      this.d = decode(chart);
      this.build();
    }

    signature(d) {
      return JSON.stringify(d.lists.map((p) => [p.id, p.title, p.colour]));
    }

    // With many matches in view the library shows no points, and a line
    // through one point draws nothing: a line's only point in view is a dot
    // of its colour.
    points(line) {
      const lone = (u) => lonePoint(this.d, line, u.series[0].idxs);
      return {
        filter: (u, s, show) => {
          const k = show ? -1 : lone(u);
          return k < 0 ? null : [k];
        },
        fill: (u) => (lone(u) < 0 ? null : this.d.lists[line].colour)};
    }

    options(hidden) {
      const series = [{label: "Match"}].concat(this.d.lists.map((p, i) => ({
        label: p.title, stroke: p.colour, width: 2, spanGaps: true,
        dash: p.dashed ? [8, 4] : undefined, show: !hidden.has(p.title),
        value: (u, v, s, idx) => legendValue(this.d, i, idx),
        points: this.points(i)})));
      return Object.assign(size(this.figure), {
        series,
        padding: [null, rightRoom(this.d), null, null],
        scales: {x: {time: false}},
        axes: [
          {space: 110, incrs: steps, label: "Matches in the order played",
           values: (u, splits) => splits.map((v) => {
             const t = timeNear(this.d, v);
             return t === null ? "#" + (v + 1) : dateFormat.format(t * 1000);
           })},
          {label: "Rating (MMR)"}],
        cursor: {drag: {x: true, y: false}},
        hooks: {
          setCursor: [(u) => showReadout(this.readout, this.d, u.cursor.idx)],
          setScale: [(u, key) => key === "x" && this.markRanges(u)],
          drawAxes: [(u) => drawSessions(u, this.d)],
          draw: [markDrawn]}});
    }

    build(hidden = new Set()) {
      const data = [this.d.x].concat(this.d.ys);
      this.plot = new uPlot(this.options(hidden), data, (u, init) => {
        this.figure.insertBefore(u.root, this.readout);
        init();
      });
      showReadout(this.readout, this.d, null);
      this.zoom();
    }

    // The range the player chose (views.js keeps it on the buttons' group).
    chosen() {
      return this.figure.querySelector(".ranges")?.dataset.chosen || "all";
    }

    // Whether the x scale shows exactly that range.
    shows(u, range) {
      const r = rangeOf(this.d, range);
      return r !== null && u.scales.x.min === r[0] && u.scales.x.max === r[1];
    }

    // Zooms to the chosen range, or to the whole history when none of the
    // view's charted matches is in it.
    zoom() {
      const [min, max] = rangeOf(this.d, this.chosen()) ??
          rangeOf(this.d, "all");
      this.plot.setScale("x", {min, max});
      this.markRanges(this.plot);
    }

    // The button of the range shown is pressed: the chosen one, or, after a
    // drag, a double-click or a chosen range with no charted match, "all"
    // or else the first that shows the same; none for a zoom of the
    // player's own. A range with no charted match is disabled.
    markRanges(u) {
      const buttons = this.figure.querySelectorAll(".ranges [data-range]");
      const names = ["all"].concat(Array.from(buttons, (b) => b.dataset.range));
      const chosen = this.chosen();
      const shown = this.shows(u, chosen) ? chosen :
        names.find((name) => this.shows(u, name));
      for (const button of buttons) {
        button.disabled = rangeOf(this.d, button.dataset.range) === null;
        button.setAttribute("aria-pressed",
            String(button.dataset.range === shown));
      }
    }

    // New points: the same lines are extended in place, keeping a zoom,
    // hidden lines and the pointer; a chosen range shown moves on to take
    // them in; a new playlist builds the chart again.
    update(chart) {
      const d = decode(chart);
      const u = this.plot;
      if (this.signature(d) !== this.signature(this.d)) {
        const hidden = new Set(this.d.lists.filter((p, i) =>
            !u.series[i + 1].show).map((p) => p.title));
        u.destroy();
        this.d = d;
        this.build(hidden);
        return;
      }
      const old = this.d.x;
      const zoomed = u.scales.x.min > old[0] ||
          u.scales.x.max < old[old.length - 1];
      const ranged = this.shows(u, this.chosen());
      this.d = d;
      u.setData([d.x].concat(d.ys), !zoomed && !ranged);
      if (ranged) this.zoom(); else this.markRanges(u);
      u.setLegend({idx: u.cursor.idx});
    }

    fit() {
      this.plot.setSize(size(this.figure));
    }
  }

  // The drawn charts by their figure's key: the player's, and for a
  // playlist's view "/" and the playlist's id.
  const charts = new Map();
  // Each player's latest points, from the page or /chart.json.
  const latest = new Map();

  const keyOf = (figure) => figure.dataset.chart +
      (figure.dataset.view ? "/" + figure.dataset.view : "");

  // A playlist's view of a player's points: the line that names the view,
  // alone, against its own match numbers and sessions; null when it has no
  // line.
  function viewOf(chart, view) {
    const p = chart.playlists.find((q) => q.view === view);
    if (!p) return null;
    return {matches: p.ownMatches, latest: p.ownLatest,
            sessions: p.ownSessions,
            playlists: [Object.assign({}, p, {match: p.own})]};
  }

  // A figure's points; null when it has none to draw, as for a player with
  // no ranked rating, who gets no chart. A view's figure has none of its
  // own: they come from the player's all-playlists points, and so do the
  // served page's, whose markup says whether it has a chart (the line for
  // a browser without scripting is where one would be), so points that
  // arrive before or after the markup never draw a chart it has not.
  function pointsOf(figure) {
    const source = figure.querySelector("script.chart-data");
    if (source) {
      const chart = JSON.parse(source.textContent);
      if (!latest.has(figure.dataset.chart)) {
        latest.set(figure.dataset.chart, chart);
      }
      return chart.playlists.length > 0 ? chart : null;
    }
    const all = latest.get(figure.dataset.chart);
    if (!all || !figure.querySelector("noscript")) return null;
    if (figure.dataset.view) return viewOf(all, figure.dataset.view);
    return all.playlists.length > 0 ? all : null;
  }

  // Forgets the charts whose figure left the page, then draws each chart
  // figure under `root` not drawn yet and not in a hidden view. The
  // all-playlists points are read first: a view's chart is made of them.
  function drawAll(root) {
    for (const [key, shown] of charts) {
      if (shown.figure.isConnected) continue;
      shown.plot.destroy();
      charts.delete(key);
    }
    const figures = Array.from(
        root.querySelectorAll("figure.chart[data-chart]"));
    for (const figure of figures) {
      if (!figure.dataset.view) pointsOf(figure);
    }
    for (const figure of figures) {
      if (charts.get(keyOf(figure))?.figure === figure) continue;
      if (figure.closest("[hidden]")) continue;
      const chart = pointsOf(figure);
      if (chart) charts.set(keyOf(figure), new RatingChart(figure, chart));
    }
  }

  // Puts each drawn chart in place of its own figure in `fresh`, a new copy
  // of the page's section, so a zoom, hidden lines and the pointer survive.
  // Figures are matched by the value of their key, never by a selector made
  // of it: a key can be a file name holding quotes.
  function keep(fresh) {
    for (const copy of fresh.querySelectorAll("figure.chart[data-chart]")) {
      const shown = charts.get(keyOf(copy));
      if (shown && pointsOf(copy)) copy.replaceWith(shown.figure);
    }
  }

  // Zooms the drawn chart of `figure` to its chosen range; one not drawn
  // yet takes it when drawn.
  function zoom(figure) {
    for (const shown of charts.values()) {
      if (shown.figure === figure) shown.zoom();
    }
  }

  window.vantreloCharts = {
    charts,
    drawAll,
    keep,
    zoom,
    // Each player's points under their key, as /chart.json has them; each
    // drawn chart of the player, of any view, takes its own share, and a
    // chart shown but not yet drawn (the served page's, at first) is drawn.
    update(players) {
      for (const {key, chart} of players) {
        latest.set(key, chart);
        for (const shown of charts.values()) {
          if (shown.figure.dataset.chart !== key) continue;
          const view = shown.figure.dataset.view;
          const points = view ? viewOf(chart, view) : chart;
          if (points && points.playlists.length > 0) shown.update(points);
        }
      }
      drawAll(document);
    },
  };

  let resizing = 0;
  addEventListener("resize", () => {
    cancelAnimationFrame(resizing);
    resizing = requestAnimationFrame(() => charts.forEach((c) => c.fit()));
  });
  drawAll(document);
})();

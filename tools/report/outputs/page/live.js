// The served page's and overlay card's script: keeps them current in place,
// with no reload, so a stream shows no flicker. Its <script> element says
// what to watch and how often: data-probe (empty: the page's own address),
// data-selector (the element swapped whole when the probe's text changes),
// data-every (milliseconds between looks) and, on the page, data-chart,
// data-chart-tag and data-chart-every (the charts' points, the tag of those
// the page came with, and milliseconds between asking for new ones). A
// failed fetch (the server stopped) is tried again quietly at the next look.
(() => {
  "use strict";
  const config = document.currentScript.dataset;
  const self = location.pathname + location.search;
  const probe = config.probe || self;
  let seen = null;
  let chartTag = config.chartTag || null;

  // "no-cache": an answer the server tags (the figures) is asked for again
  // with its tag, and a 304 gives the text kept; any other is never kept.
  async function text(url) {
    const answer = await fetch(url, {cache: "no-cache"});
    if (!answer.ok) throw new Error(url + ": " + answer.status);
    return answer.text();
  }

  // Figures are compared as text and the element as the browser's own parse
  // of both, so an unchanged page is never touched. The charts drawn move
  // into the new element, each onto its own player's figure, and each
  // player's shown view stays shown.
  async function look() {
    const figures = await text(probe);
    if (figures === seen) return;
    const page = probe === self ? figures : await text(self);
    const parsed = new DOMParser().parseFromString(page, "text/html");
    const found = parsed.querySelector(config.selector);
    const shown = document.querySelector(config.selector);
    if (found && shown && found.innerHTML !== shown.innerHTML) {
      const fresh = document.adoptNode(found);
      const charts = window.vantreloCharts;
      if (charts) charts.keep(fresh);
      if (window.vantreloViews) window.vantreloViews.apply(fresh);
      shown.replaceWith(fresh);
      if (charts) charts.drawAll(fresh);
    }
    seen = figures;
  }

  // Asks with the tag of the points held: the server answers 304 with
  // nothing while no match ended, however long the history.
  async function lookAtCharts() {
    const headers = chartTag ? {"If-None-Match": chartTag} : {};
    const answer = await fetch(config.chart, {cache: "no-store", headers});
    if (answer.status === 304) return;
    if (!answer.ok) throw new Error(config.chart + ": " + answer.status);
    const charts = await answer.json();
    chartTag = answer.headers.get("ETag");
    if (window.vantreloCharts) window.vantreloCharts.update(charts.players);
  }

  // Timers in a chain rather than an interval: a slow answer never has two
  // looks in flight.
  function every(ms, task) {
    const again = () => {
      task().catch(() => {}).finally(() => setTimeout(again, ms));
    };
    again();
  }
  every(Number(config.every), look);
  if (config.chart) every(Number(config.chartEvery), lookAtCharts);
})();

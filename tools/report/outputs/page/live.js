// The served page's and overlay card's script: keeps them current in place,
// with no reload, so a stream shows no flicker. Its <script> element says
// what to watch: data-probe (empty: the page's own address), data-selector
// (the element swapped whole when the probe's text changes) and, on the
// page, data-chart and data-chart-tag (the charts' points and the tag of
// those the page came with). A failed fetch (the server stopped) is tried
// again quietly at the next look.
(() => {
  "use strict";
  const config = document.currentScript.dataset;
  const self = location.pathname + location.search;
  const probe = config.probe || self;
  let seen = null;
  let chartTag = config.chartTag || null;

  async function text(url) {
    const answer = await fetch(url, {cache: "no-store"});
    if (!answer.ok) throw new Error(url + ": " + answer.status);
    return answer.text();
  }

  // The charts drawn stay, moved into the new element in place of their
  // undrawn copies: a zoom, hidden lines and the pointer survive.
  function keepCharts(fresh, shown) {
    for (const figure of shown.querySelectorAll("figure.chart[data-chart]")) {
      if (!figure.querySelector(".uplot")) continue;
      const copy = fresh.querySelector(
          'figure.chart[data-chart="' + figure.dataset.chart + '"]');
      if (copy) copy.replaceWith(figure);
    }
  }

  // Figures are compared as text and the element as the browser's own parse
  // of both, so an unchanged page is never touched.
  async function look() {
    const figures = await text(probe);
    if (figures === seen) return;
    const page = probe === self ? figures : await text(self);
    const parsed = new DOMParser().parseFromString(page, "text/html");
    const found = parsed.querySelector(config.selector);
    const shown = document.querySelector(config.selector);
    if (found && shown && found.innerHTML !== shown.innerHTML) {
      const fresh = document.adoptNode(found);
      keepCharts(fresh, shown);
      shown.replaceWith(fresh);
      if (window.vantreloCharts) window.vantreloCharts.drawAll(fresh);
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
  every(2000, look);
  if (config.chart) every(1000, lookAtCharts);
})();

// The served page's and overlay card's script: keeps them current in place,
// with no reload, so a stream shows no flicker. Its <script> element says
// what to watch and how often: data-probe (empty: the page's own address),
// data-selector (the element swapped whole when the probe's text changes),
// data-every (milliseconds between looks) and, on the page, data-chart and
// data-chart-every (the charts' points, which the page does not carry and
// are asked for at once, and milliseconds between asking for new ones). While
// the server does not answer (stopped), a quiet note before the swapped
// element says since when the figures are old, and the looks come ever
// less often until it answers again.
(() => {
  "use strict";
  const config = document.currentScript.dataset;
  const self = location.pathname + location.search;
  const probe = config.probe || self;
  let seen = null;
  let chartTag = null;  // of the points held: none yet

  // The longest wait between looks at a server that does not answer: a
  // stopped one is asked about twice a minute, and a restarted one is
  // found within that long.
  const longest = 30000;
  const chains = [];  // each chain of looks, to wake when the server is back

  // The note, there from the start and empty while the server answers, so
  // a screen reader hears it when it fills. Figures are as of the last
  // answer to the probe: at first, the page's own.
  const note = document.createElement("p");
  note.className = "connection";
  note.setAttribute("role", "status");
  document.querySelector(config.selector)?.before(note);
  let asOf = new Date();

  function clock(time) {
    const two = (n) => String(n).padStart(2, "0");
    return two(time.getHours()) + ":" + two(time.getMinutes());
  }

  // A fetch that keeps the note: it fills when the server cannot be reached
  // and empties at its next answer, whatever that answer is. "no-cache": an
  // answer the server tags (the figures) is asked for again with its tag,
  // and a 304 gives the text kept; any other is never kept.
  async function ask(url, options) {
    let answer;
    try {
      answer = await fetch(url, {cache: "no-cache", ...options});
    } catch (error) {
      note.textContent = "not connected; figures as of " + clock(asOf);
      throw error;
    }
    if (note.textContent !== "") {
      note.textContent = "";
      for (const wake of chains) wake();  // back: every look, at once
    }
    return answer;
  }

  async function text(url) {
    const answer = await ask(url);
    if (!answer.ok) throw new Error(url + ": " + answer.status);
    return answer.text();
  }

  // An element's place under `root`, found again by value in a new copy:
  // at each level down, what names it (its tag and the attributes that say
  // which section, view, field or control it is) and which of its
  // like-named siblings it is.
  const naming = ["data-steam-id", "data-key", "data-chart", "data-view",
                  "data-field", "data-playlist", "role", "class", "href"];
  const nameOf = (element) =>
    [element.tagName, ...naming.map((a) => element.getAttribute(a))].join("|");
  const likeNamed = (parent, name) =>
    Array.from(parent.children).filter((c) => nameOf(c) === name);

  function placeOf(element, root) {
    const steps = [];
    for (let e = element; e !== root; e = e.parentElement) {
      const name = nameOf(e);
      steps.unshift([name, likeNamed(e.parentElement, name).indexOf(e)]);
    }
    return steps;
  }

  function find(root, steps) {
    let element = root;
    for (const [name, rank] of steps) {
      element = likeNamed(element, name)[rank];
      if (!element) return null;
    }
    return element;
  }

  // Where the player is in `shown`: the element with the keyboard focus
  // and each container scrolled away from its start.
  function whereIn(shown) {
    const focused = document.activeElement;
    const scrolled = Array.from(shown.querySelectorAll(".scroll, figure"))
      .filter((e) => e.scrollLeft !== 0 || e.scrollTop !== 0)
      .map((e) => [placeOf(e, shown), e.scrollLeft, e.scrollTop]);
    return {
      focus: focused && focused !== shown && shown.contains(focused)
        ? placeOf(focused, shown) : null,
      scrolled,
    };
  }

  function putBack(fresh, where) {
    for (const [place, left, top] of where.scrolled) {
      const element = find(fresh, place);
      if (element) element.scrollTo(left, top);
    }
    if (where.focus) find(fresh, where.focus)?.focus({preventScroll: true});
  }

  // Figures are compared as text and the element as the browser's own parse
  // of both, so an unchanged page is never touched. The charts drawn move
  // into the new element, each onto its own player's figure, each player's
  // shown view stays shown, and the focus and scrolled tables stay where
  // the player left them.
  async function look() {
    const figures = await text(probe);
    asOf = new Date();
    if (figures === seen) return;
    const page = probe === self ? figures : await text(self);
    const parsed = new DOMParser().parseFromString(page, "text/html");
    const found = parsed.querySelector(config.selector);
    const shown = document.querySelector(config.selector);
    if (found && shown && found.innerHTML !== shown.innerHTML) {
      const where = whereIn(shown);
      const fresh = document.adoptNode(found);
      const charts = window.vantreloCharts;
      if (charts) charts.keep(fresh);
      if (window.vantreloViews) window.vantreloViews.apply(fresh);
      shown.replaceWith(fresh);
      if (charts) charts.drawAll(fresh);
      putBack(fresh, where);
    }
    seen = figures;
  }

  // Asks with the tag of the points held: the server answers 304 with
  // nothing while no match ended, however long the history.
  async function lookAtCharts() {
    const headers = chartTag ? {"If-None-Match": chartTag} : {};
    const answer = await ask(config.chart, {headers});
    if (answer.status === 304) return;
    if (!answer.ok) throw new Error(config.chart + ": " + answer.status);
    const charts = await answer.json();
    chartTag = answer.headers.get("ETag");
    if (window.vantreloCharts) window.vantreloCharts.update(charts.players);
  }

  // Timers in a chain rather than an interval: a slow answer never has two
  // looks in flight. Each failed look doubles the wait, up to `longest`;
  // the first that succeeds goes back to `ms`, and so does a chain woken
  // while it waits.
  function every(ms, task) {
    let wait = ms;
    let timer = null;
    const again = () => {
      timer = null;
      task().then(() => { wait = ms; },
                  () => { wait = Math.min(wait * 2, longest); })
        .finally(() => { timer = setTimeout(again, wait); });
    };
    chains.push(() => {
      if (timer === null) return;  // its look is under way
      clearTimeout(timer);
      wait = ms;
      again();
    });
    again();
  }
  every(Number(config.every), look);
  if (config.chart) every(Number(config.chartEvery), lookAtCharts);
})();

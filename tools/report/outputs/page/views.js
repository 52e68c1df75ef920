// The switch between a player's views (all playlists, then one per
// playlist), one shown at a time, between the periods of their recent form
// and between the ranges of their rating charts: kept in the page's
// fragment as "#<player's key>/<view>", with "/<period>" once a period is
// picked and "/<period>/<range>" once a range is (the period empty when
// none is picked), one such part per player joined by "&", so a reload or
// a bookmark opens the same views. Each part is written with
// encodeURIComponent, which leaves no "&" of its own. The fragment is
// anyone's text: it is only compared with the views the page holds, never
// put into markup or a selector. The served page's live script hands its
// new copy of the page to window.vantreloViews.apply, so the views shown
// stay shown.
(() => {
  "use strict";
  // The view shown per player's key; a player not in it shows all.
  const chosen = new Map();
  // The period of recent form shown per player's key; a player not in it
  // shows the one the page marks.
  const periods = new Map();
  // The rating charts' range per player's key; a player not in it sees
  // the whole history.
  const ranges = new Map();

  // A fragment naming no view shows every player's all playlists; one that
  // names some (a link to one view among them) changes those alone.
  // A part names a player of the page by their key, then a view and, once
  // picked, a period; one without a period (a link to a view) keeps the
  // period chosen. Keys are the page's own, so no view or period need be
  // told from a key that holds "/".
  function fromFragment() {
    const raw = location.hash.slice(1);
    if (raw === "") {
      chosen.clear();
      periods.clear();
      ranges.clear();
    }
    const keys = Array.from(
      document.querySelectorAll("section.player[data-key]"),
      (section) => section.dataset.key);
    for (const part of raw.split("&")) {
      let text;
      try {
        text = decodeURIComponent(part);
      } catch {
        continue;
      }
      const key = keys.filter((k) => text.startsWith(k + "/"))
        .reduce((a, b) => (b.length > a.length ? b : a), "");
      if (key === "") continue;
      const [view, period, range] = text.slice(key.length + 1).split("/");
      chosen.set(key, view);
      if (period) periods.set(key, period);
      if (rangeNames().has(range)) ranges.set(key, range);
    }
  }

  // The ranges the page's charts offer: a range read from the fragment is
  // kept only when it is one of them.
  const rangeNames = () => new Set(Array.from(
    document.querySelectorAll(".ranges [data-range]"),
    (button) => button.dataset.range));

  function fragment() {
    const keys = new Set([...chosen.keys(), ...periods.keys(),
                          ...ranges.keys()]);
    return "#" + Array.from(keys, (key) => {
      let part = encodeURIComponent(key) + "/" +
        encodeURIComponent(chosen.get(key) ?? "all");
      if (periods.has(key) || ranges.has(key)) {
        part += "/" + encodeURIComponent(periods.get(key) ?? "");
      }
      if (ranges.has(key)) part += "/" + encodeURIComponent(ranges.get(key));
      return part;
    }).join("&");
  }

  // The tabs of a view switch and of a period switch.
  const SWITCH_TABS = ".views > [role=tab], .periods > [role=tab]";
  const tabsOf = (section) =>
    Array.from(section.querySelectorAll(":scope > .views > [role=tab]"));

  // Shows the view named, or all playlists when the section has no such
  // view. Its charts are drawn by the caller once the section is on the
  // page: the live script's new copy is not yet.
  function show(section, wanted) {
    const tabs = tabsOf(section);
    const view = tabs.some((t) => t.dataset.view === wanted) ? wanted : "all";
    for (const tab of tabs) {
      const on = tab.dataset.view === view;
      tab.setAttribute("aria-selected", on ? "true" : "false");
      tab.tabIndex = on ? 0 : -1;
    }
    for (const panel of section.querySelectorAll(":scope > .view")) {
      panel.hidden = panel.dataset.view !== view;
    }
  }

  // Shows the period named in every view of the section, or the one each
  // switch marks when it has no such period.
  function showPeriod(section, wanted) {
    for (const list of section.querySelectorAll(".periods")) {
      const tabs = Array.from(list.querySelectorAll(":scope > [role=tab]"));
      const period = tabs.some((t) => t.dataset.period === wanted) ?
        wanted : list.dataset.shown;
      for (const tab of tabs) {
        const on = tab.dataset.period === period;
        tab.setAttribute("aria-selected", on ? "true" : "false");
        tab.tabIndex = on ? 0 : -1;
      }
      for (const panel of list.parentElement.querySelectorAll(
        ":scope > .period")) {
        panel.hidden = panel.dataset.period !== period;
      }
    }
  }

  // Each chart of the section on the range named (one of the page's, as
  // fromFragment keeps no other), or on the whole history when none is; a
  // drawn chart zooms at once when its range changes, or `always` (a
  // button pressed again after a zoom of the player's own).
  function showRange(section, wanted, always = false) {
    for (const group of section.querySelectorAll(".ranges")) {
      const range = wanted ?? "all";
      if (group.dataset.chosen === range && !always) continue;
      group.dataset.chosen = range;
      window.vantreloCharts?.zoom(group.closest("figure"));
    }
  }

  function drawShown(section) {
    if (window.vantreloCharts) window.vantreloCharts.drawAll(section);
  }

  // Each overlay address as the served page's own origin has it.
  function addresses(root) {
    for (const field of root.querySelectorAll(".overlay-address input")) {
      field.value = location.origin + field.dataset.path;
    }
  }

  function apply(root) {
    addresses(root);
    for (const section of root.querySelectorAll("section.player[data-key]")) {
      show(section, chosen.get(section.dataset.key));
      showPeriod(section, periods.get(section.dataset.key));
      showRange(section, ranges.get(section.dataset.key));
    }
  }

  function choose(tab) {
    const section = tab.closest("section.player[data-key]");
    if (!section) return;
    if (tab.dataset.period !== undefined) {
      periods.set(section.dataset.key, tab.dataset.period);
      history.replaceState(null, "", fragment());
      showPeriod(section, tab.dataset.period);
      return;
    }
    chosen.set(section.dataset.key, tab.dataset.view);
    history.replaceState(null, "", fragment());
    show(section, tab.dataset.view);
    drawShown(section);
  }

  // The tab list's keys: arrows move along it, Home and End to its ends.
  const moves = {
    ArrowRight: (i, n) => (i + 1) % n,
    ArrowLeft: (i, n) => (i + n - 1) % n,
    Home: () => 0,
    End: (i, n) => n - 1,
  };

  // Copies the address beside the button, which then says so (and its
  // status line, to a screen reader) for a moment, the focus left on it;
  // where the clipboard is refused, the address is selected for the player
  // to copy.
  function copy(button) {
    const field = button.parentElement.querySelector("input");
    const status = button.parentElement.querySelector(".copied");
    const copied = () => {
      button.textContent = "Copied";
      status.textContent = "Address copied";
      setTimeout(() => {
        button.textContent = "Copy";
        status.textContent = "";
      }, 3000);
    };
    const written = navigator.clipboard?.writeText(field.value) ??
      Promise.reject(new Error("no clipboard"));
    written.then(copied, () => field.select());
  }

  function chooseRange(button) {
    const section = button.closest("section.player[data-key]");
    if (!section) return;
    ranges.set(section.dataset.key, button.dataset.range);
    history.replaceState(null, "", fragment());
    showRange(section, button.dataset.range, true);
  }

  document.addEventListener("click", (event) => {
    const tab = event.target.closest(SWITCH_TABS);
    if (tab) choose(tab);
    const range = event.target.closest(".ranges [data-range]");
    if (range) chooseRange(range);
    const button = event.target.closest(".overlay-address button.copy");
    if (button) copy(button);
  });
  document.addEventListener("keydown", (event) => {
    const tab = event.target.closest?.(SWITCH_TABS);
    const move = moves[event.key];
    if (!tab || !move) return;
    const tabs = Array.from(tab.parentElement.querySelectorAll(
      ":scope > [role=tab]"));
    const next = tabs[move(tabs.indexOf(tab), tabs.length)];
    event.preventDefault();
    choose(next);
    next.focus();
  });
  // A link to another view (a playlist the all-playlists trends name) hides
  // itself as it is followed: focus moves on to the Trends of the view it
  // opened, or to that view's tab, so a keyboard goes on from there.
  function refocus(lost) {
    const section = lost?.closest("section.player[data-key]");
    if (!section || !lost.closest(".view[hidden]")) return;
    const panel = section.querySelector(":scope > .view:not([hidden])");
    const target = panel?.querySelector("[data-field=trends]") ??
      section.querySelector(":scope > .views > [aria-selected=true]");
    target?.focus();
  }

  addEventListener("hashchange", () => {
    const focused = document.activeElement;
    fromFragment();
    // A link names one player's view: the others chosen stay in the address.
    if (chosen.size > 0) history.replaceState(null, "", fragment());
    apply(document);
    drawShown(document);
    refocus(focused);
  });

  window.vantreloViews = {apply};
  fromFragment();
  apply(document);
})();

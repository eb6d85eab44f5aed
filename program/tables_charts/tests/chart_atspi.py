#!/usr/bin/python3
"""A bar chart built the way a screen-reader user builds one, through AT-SPI
on the real program: "Add chart." from the slide menu, "Bar Chart.", a title,
"Continue.", a series and two labels with values entered through the
prompts, "Save.", Ctrl+S. The saved deck must hold exactly that chart, and
LibreOffice must open it. After every rebuild of the chart information screen
(a label or a series added or deleted) a screen reader is told of the focus
on the information list's first row.

Usage: chart_atspi.py LAUNCHER MAKE_DECK   (inside a session with the
accessibility bus and a window manager, on its own display).
"""
import os
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

import pyatspi
from atspi_app import (App, Atspi, KEY_DOWN, KEY_MENU, KEY_RETURN, check, check_opens_on_first_entry, run_steps,
                       wait_for, walk)

from gi.repository import GLib  # noqa: E402

C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def list_named(app, name):
    """The list of that name; its rows are its children."""
    for a in walk(app.app):
        try:
            if a.getRole() == pyatspi.ROLE_LIST and a.name == name and showing(a) and \
                    a.getState().contains(pyatspi.STATE_FOCUSABLE):
                return a
        except Exception:
            pass
    return None


def first_row(app, name):
    lst = list_named(app, name)
    return lst.getChildAtIndex(0).name if lst is not None and lst.childCount else None


def focus_list(app, name):
    lst = wait_for(lambda: list_named(app, name), 10)
    if lst is None:
        raise RuntimeError("no list named %r" % name)
    app.point_at_window()
    lst.queryComponent().grabFocus()
    wait_for(lambda: lst.getState().contains(pyatspi.STATE_FOCUSED), 5)
    return lst


def answer_prompt(app, title, text):
    """Types the answer into the prompt of this title and presses OK."""
    field = app.wait_find(pyatspi.ROLE_TEXT, title, 10)
    if field is None:
        raise RuntimeError("no prompt %r" % title)
    field.queryEditableText().setTextContents(text)
    dialog = field
    while dialog is not None and dialog.getRole() != pyatspi.ROLE_DIALOG:
        dialog = dialog.parent
    ok = None
    for a in walk(dialog if dialog is not None else app.app):
        if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name in ("OK", "_OK"):
            ok = a
    if ok is None:
        raise RuntimeError("the prompt %r has no OK" % title)
    ok.queryAction().doAction(0)
    if not wait_for(lambda: app.find(pyatspi.ROLE_TEXT, title) is None, 5):
        raise RuntimeError("the prompt %r did not close" % title)


def choose_menu_item(app, label):
    item = app.wait_find(pyatspi.ROLE_MENU_ITEM, label, 10)
    if item is None:
        raise RuntimeError("no menu item %r" % label)
    item.queryAction().doAction(0)
    wait_for(lambda: app.find(pyatspi.ROLE_MENU_ITEM, label) is None, 5)


def focused_is(app, name, timeout=8):
    return wait_for(lambda: app.focused_name() == name, timeout)


class FocusEvents:
    """The focus events a screen reader is sent, by the name of the object
    focused, from the last `mark` on. A focus the toolkit moves without an
    event stays unheard, however an AT-SPI dump shows it."""

    def __init__(self):
        self.names = []
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:state-changed:focused")

    def _on_event(self, event):
        if event.detail1 != 1:
            return
        try:
            self.names.append(event.source.get_name())
        except Exception:
            self.names.append(None)  # gone by now

    def mark(self):
        self._pump()
        del self.names[:]

    def _pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def heard(self, prefix, timeout=8):
        def got():
            self._pump()
            return any(n and n.startswith(prefix) for n in self.names)
        return wait_for(got, timeout)


def build_chart(launcher, make_deck, home):
    deck = os.path.join(home, "chart.pptx")
    subprocess.check_call([make_deck, deck, "Numbers"])
    with App(launcher, home, [deck]) as app:
        check(bool(focused_is(app, "Numbers, 1 of 1")), "the editor opens on the slide (%r)" % app.focused_name())
        app.key(KEY_RETURN)  # the slide menu
        choose_menu_item(app, "Add chart.")
        check(bool(focused_is(app, "Bar Chart., 1 of 3")),
              "the new-chart screen reads its first kind (%r)" % app.focused_name())
        title = app.wait_find(pyatspi.ROLE_TEXT, "Chart Title.")
        check(title is not None, "a field named Chart Title.")
        title.queryEditableText().setTextContents("Sales")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Continue.")
        check(bool(focused_is(app, "Chart Title: Sales, 1 of 5")),
              "the chart information screen reads its title row (%r)" % app.focused_name())

        events = FocusEvents()

        def after_rebuild(what, series):
            # The rebuilt screen puts the focus on the information list's
            # first row, and the screen reader is told so.
            check(bool(events.heard("Chart Title: Sales")),
                  "after %s a focus event names the information list's first row (events for %r)"
                  % (what, events.names))
            check(wait_for(lambda: list_named(app, series) is not None, 5), "the list of %s is there" % series)

        events.mark()
        app.press_by_key("Add Series.")
        answer_prompt(app, "Enter the name of a new series or leave blank to cancel.", "Revenue")
        check(wait_for(lambda: list_named(app, "Revenue"), 8) is not None, "a list named after the series")
        after_rebuild("Add Series.", "Revenue")

        for label in ("Jan", "Feb", "Mar"):
            focus_list(app, "X Axis Labels.")
            events.mark()
            app.key(KEY_MENU)
            check_opens_on_first_entry(app, "the labels menu")
            choose_menu_item(app, "Add Label.")
            answer_prompt(app, "Please enter the new label or leave blank to go back.", label)
            after_rebuild("Add Label. (%s)" % label, "Revenue")

        # The third label goes again: Down to it, then "Delete Label.".
        focus_list(app, "X Axis Labels.")
        for _ in range(2):
            name = app.focused_name()
            app.key(KEY_DOWN)
            wait_for(lambda: app.focused_name() != name, 5)
        check(bool(focused_is(app, "Mar, 3 of 3")), "the labels list reaches Mar (%r)" % app.focused_name())
        events.mark()
        app.key(KEY_MENU)
        choose_menu_item(app, "Delete Label.")
        after_rebuild("Delete Label.", "Revenue")
        check(wait_for(lambda: first_row(app, "X Axis Labels.") == "Jan, 1 of 2", 5), "Mar is gone")

        # A second series, deleted from its own menu.
        events.mark()
        app.press_by_key("Add Series.")
        answer_prompt(app, "Enter the name of a new series or leave blank to cancel.", "Spare")
        after_rebuild("Add Series. (Spare)", "Spare")
        focus_list(app, "Spare")
        events.mark()
        app.key(KEY_MENU)
        choose_menu_item(app, "Delete Series.")
        after_rebuild("Delete Series.", "Revenue")
        check(wait_for(lambda: list_named(app, "Spare") is None, 5), "the deleted series' list is gone")
        check(bool(wait_for(lambda: first_row(app, "Revenue") == "Jan: 0, 1 of 2", 8)),
              "the series list's first row is Jan's (%r)" % first_row(app, "Revenue"))

        focus_list(app, "Revenue")
        check(bool(focused_is(app, "Jan: 0, 1 of 2")), "focused series row (%r)" % app.focused_name())
        app.key(KEY_RETURN)
        answer_prompt(app, "Please enter the value of Jan in series Revenue.", "5")
        check(bool(focused_is(app, "Jan: 5.0, 1 of 2")), "the row shows the value (%r)" % app.focused_name())
        app.key(KEY_DOWN)
        check(bool(focused_is(app, "Feb: 0, 2 of 2")), "Down reads the next row (%r)" % app.focused_name())
        app.key(KEY_RETURN)
        answer_prompt(app, "Please enter the value of Feb in series Revenue.", "2.5")
        check(bool(focused_is(app, "Feb: 2.5, 2 of 2")), "the second value shows (%r)" % app.focused_name())

        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        check(app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.") is not None, "Save. returns to the editor")
        elements = wait_for(lambda: list_named(app, "Elements of slides."), 5)
        check(elements is not None and elements.getState().contains(pyatspi.STATE_FOCUSED),
              "the elements list has the focus")
        app.save_and_exit(saves="Ctrl+S saves the deck", ends="the program ends normally")
    return deck


def texts(node, path):
    return [e.text or "" for e in node.iterfind(path)]


def check_deck(deck, home):
    with zipfile.ZipFile(deck) as z:
        charts = [n for n in z.namelist() if n.startswith("ppt/charts/chart") and n.endswith(".xml")]
        check(len(charts) == 1, "the deck holds one chart part: %r" % charts)
        if not charts:
            return
        root = ET.fromstring(z.read(charts[0]))
    bars = list(root.iter(C + "barChart"))
    check(len(bars) == 1, "one bar chart")
    if not bars:
        return
    bar = bars[0]
    check(bar.find(C + "barDir").get("val") == "bar", "bars run across (clustered bar)")
    series = bar.findall(C + "ser")
    check(len(series) == 1, "one series")
    if not series:
        return
    ser = series[0]
    check(texts(ser, "./" + C + "tx//" + C + "v") == ["Revenue"], "series name Revenue")
    check(texts(ser, "./" + C + "cat//" + C + "pt/" + C + "v") == ["Jan", "Feb"], "labels Jan, Feb")
    values = [float(v) for v in texts(ser, "./" + C + "val//" + C + "pt/" + C + "v")]
    check(values == [5.0, 2.5], "values 5 and 2.5: %r" % values)
    title = root.find(C + "chart/" + C + "title")
    check(title is not None and "".join(texts(title, ".//" + A + "t")) == "Sales", "title Sales")

    out = os.path.join(home, "office")
    rc = subprocess.call(["timeout", "180", "soffice", "-env:UserInstallation=file://" + os.path.join(home, "profile"),
                          "--headless", "--norestore", "--convert-to", "odp", "--outdir", out, deck],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    odp = os.path.join(out, "chart.odp")
    check(rc == 0 and os.path.exists(odp), "LibreOffice opens the deck")
    if os.path.exists(odp):
        with zipfile.ZipFile(odp) as z:
            objects = [z.read(n).decode() for n in z.namelist() if n.startswith("Object ") and n.endswith("/content.xml")]
        check(any('office:value="5"' in o and 'office:value="2.5"' in o and ">Feb<" in o for o in objects),
              "LibreOffice reads the chart's data")


def chart_round_trip(launcher, make_deck, home):
    check_deck(build_chart(launcher, make_deck, home), home)


def main():
    launcher, make_deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_steps("vp-chart-atspi-", (chart_round_trip, launcher, make_deck))


if __name__ == "__main__":
    sys.exit(main())

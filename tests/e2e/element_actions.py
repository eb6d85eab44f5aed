#!/usr/bin/python3
"""The element actions on real decks, driven the way a screen-reader user
drives them (AT-SPI and the keyboard), each saved with Ctrl+S and checked in
the saved file:

1. "Text.": the field's text replaced, "Save.": the shape holds the new lines.
2. "Reposition Shape.": the left position typed as 2.5 inches.
3. "Delete Shape." of an element that an animation plays, by Return on its
   row and Return on the menu's first entry: the question that follows has
   No as its default, so a third Return keeps the shape; Yes deletes it.

Every other shape stays as it was, and LibreOffice gives the saved decks the
same number of pages as the originals.

Usage: element_actions.py LAUNCHER CORPUS_DIR   (inside a session with the
accessibility bus and a window manager, on its own display). Exits 77 when
the corpus is absent.
"""
import os
import re
import shutil
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

import pyatspi
from atspi_app import (App, Atspi, KEY_DOWN, KEY_MENU, KEY_RETURN, KEY_TAB, check, check_opens_on_first_entry, run_steps,
                       wait_for)

SKIP = 77
NS = {"p": "http://schemas.openxmlformats.org/presentationml/2006/main",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main"}
A = "{%s}" % NS["a"]
SLIDE = "ppt/slides/slide1.xml"


def shapes_of(deck):
    """Name -> element of every p:sp / p:pic / p:graphicFrame of slide 1."""
    with zipfile.ZipFile(deck) as z:
        root = ET.fromstring(z.read(SLIDE))
    out = {}
    for el in root.iter():
        if el.tag.split("}")[-1] in ("sp", "pic", "graphicFrame", "cxnSp"):
            cnv = el.find("./*/p:cNvPr", NS)
            if cnv is not None:
                out[cnv.get("name")] = el
    return out


def canonical(el):
    """A shape's XML without the empty run properties that listing adds."""
    el = ET.fromstring(ET.tostring(el))
    for parent in el.iter():
        for c in list(parent):
            if c.tag == A + "rPr" and not c.attrib and len(c) == 0:
                parent.remove(c)
    return ET.tostring(el)


def paragraphs(el):
    return ["".join(t.text or "" for t in p.iter(A + "t")) for p in el.iter(A + "p")]


def others_unchanged(before, after, changed, what):
    for name, el in before.items():
        if name in changed:
            continue
        check(name in after and canonical(after[name]) == canonical(el),
              "%s: %r is as it was" % (what, name))


def pdf_pages(deck, work):
    soffice = shutil.which("soffice")
    if not soffice:
        return None
    out = os.path.join(work, "pdf")
    os.makedirs(out, exist_ok=True)
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
                    "--convert-to", "pdf", "--outdir", out, deck],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(deck))[0] + ".pdf")
    if not os.path.exists(pdf):
        return -1
    data = open(pdf, "rb").read()
    os.remove(pdf)
    return len(re.findall(rb"/Type\s*/Page(?!s)", data))


def same_pages(original, saved, work):
    want, got = pdf_pages(original, work), pdf_pages(saved, work)
    if want is None:
        print("note: no LibreOffice here; page counts not compared")
        return
    check(got == want and got > 0, "LibreOffice reads %s with %s pages (the original: %s)"
          % (os.path.basename(saved), got, want))


def to_element(app, name_prefix, rows):
    """Tab from the slides list to the elements list, then Down to the row."""
    wait_for(app.focused, 10)  # the editor has put the focus in the slides list
    app.key(KEY_TAB)
    wait_for(lambda: (app.focused_name() or "").endswith(" of %d" % rows), 10)
    for _ in range(30):
        name = app.focused_name() or ""
        if name.startswith(name_prefix):
            break
        app.key(KEY_DOWN)
        # One row at a time: a Down sent before the last one landed would overshoot.
        wait_for(lambda: (app.focused_name() or "") != name, 5)
    name = app.focused_name() or ""
    check(name.startswith(name_prefix), "the elements list reaches %r (got %r)" % (name_prefix, name))


def choose(app, label):
    """The context-menu key on the focused row, then the entry by its name."""
    app.key(KEY_MENU)
    check_opens_on_first_entry(app, "the element menu")
    item = app.wait_find(pyatspi.ROLE_MENU_ITEM, label, 5)
    check(item is not None, "the element menu offers %r" % label)
    if item is not None:
        item.queryAction().doAction(0)
    return item is not None


def save_and_close(app):
    back = app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.", 5)
    check(back is not None, "back in the presentation editor")
    app.save_and_exit(ends="the program ends")


def set_field(app, name, text):
    field = app.wait_find(pyatspi.ROLE_TEXT, name, 5)
    check(field is not None, "a text field named %r" % name)
    if field is None:
        return False
    field.queryEditableText().setTextContents(text)
    return True


def session(launcher, home, original, copy_name, actions):
    """A copy of the deck opened in the program, the actions done, Ctrl+S,
    exit; returns the copy's path."""
    deck = os.path.join(home, copy_name)
    shutil.copy(original, deck)
    with App(launcher, home, [deck]) as app:
        actions(app)
        save_and_close(app)
    return deck


def edit_text(launcher, corpus, home):
    original = os.path.join(corpus, "poi-with_japanese.pptx")

    def actions(app):
        to_element(app, "Text Box 1: Here is a text box", 8)
        if choose(app, "Text.") and set_field(app, "Shape Content.", "First new line\nSecond new line"):
            app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")

    deck = session(launcher, home, original, "text.pptx", actions)
    after = shapes_of(deck)
    lines = paragraphs(after.get("Text Box 1", ET.Element("x")))
    check(lines == ["First new line", "Second new line"], "the saved shape holds the new lines: %r" % lines)
    others_unchanged(shapes_of(original), after, {"Text Box 1"}, "after Text.")
    same_pages(original, deck, home)


def reposition(launcher, corpus, home):
    original = os.path.join(corpus, "poi-with_japanese.pptx")

    def actions(app):
        to_element(app, "Subtitle 2: ", 8)
        if choose(app, "Reposition Shape.") and set_field(app, "Left Position", "2.5"):
            app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
            # A corner on another shape brings one warning before the move.
            if wait_for(lambda: app.label_shown("This shape may overflow with others."), 1):
                app.answer_box("This shape may overflow with others.")

    deck = session(launcher, home, original, "moved.pptx", actions)
    after = shapes_of(deck)
    off = after["Subtitle 2"].find("p:spPr/a:xfrm/a:off", NS) if "Subtitle 2" in after else None
    check(off is not None and off.get("x") == "2286000",
          "the saved shape's left is 2,286,000 EMU (got %r)" % (off.get("x") if off is not None else None))
    others_unchanged(shapes_of(original), after, {"Subtitle 2"}, "after Reposition Shape.")
    same_pages(original, deck, home)


QUESTION = "Do you want to delete the shape sample-3s.mp3?"


def return_return(app):
    """Return on the focused row opens the element menu on its first entry,
    and Return chooses it; then the question is up, with its focus."""
    app.key(KEY_RETURN)
    check_opens_on_first_entry(app, "the element menu from Return on its row,")
    # The open menu holds the keyboard: the key goes straight to it.
    Atspi.generate_keyboard_event(KEY_RETURN, None, Atspi.KeySynthType.SYM)
    check(bool(wait_for(lambda: app.label_shown(QUESTION), 8)), "a second Return asks %r" % QUESTION)


def delete(launcher, corpus, home):
    original = os.path.join(corpus, "poi-EmbeddedAudio.pptx")
    with zipfile.ZipFile(original) as z:
        check(b'spid="4"' in z.read(SLIDE), "the deck animates the shape to delete")

    def actions(app):
        to_element(app, "sample-3s.mp3: ", 1)
        return_return(app)
        check(wait_for(lambda: app.focused_name() in ("No", "_No"), 5),
              "the question's focus is on No (got %r)" % app.focused_name())
        Atspi.generate_keyboard_event(KEY_RETURN, None, Atspi.KeySynthType.SYM)
        check(bool(wait_for(lambda: not app.label_shown(QUESTION), 5)), "a third Return answers it")
        check(bool(wait_for(lambda: (app.focused_name() or "").startswith("sample-3s.mp3: "), 5)),
              "the shape is still there, its row focused (got %r)" % app.focused_name())
        return_return(app)
        yes = wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Yes") or app.find(pyatspi.ROLE_PUSH_BUTTON, "_Yes"), 5)
        check(yes is not None, "the question has a Yes button")
        if yes is not None:
            yes.queryAction().doAction(0)
        check(bool(wait_for(lambda: not app.label_shown(QUESTION), 5)), "Yes answers it")

    deck = session(launcher, home, original, "deleted.pptx", actions)
    with zipfile.ZipFile(deck) as z:
        xml = z.read(SLIDE)
    check(shapes_of(deck) == {}, "the saved slide has no shape left")
    check(re.search(rb'spid="4"', xml) is None, "no animation or build entry names the deleted shape")
    same_pages(original, deck, home)


def main():
    launcher, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not all(os.path.exists(os.path.join(corpus, d))
               for d in ("poi-with_japanese.pptx", "poi-EmbeddedAudio.pptx")):
        print("no corpus at %s; skipped" % corpus)
        return SKIP
    return run_steps("vp-e2e-elements-", (edit_text, launcher, corpus), (reposition, launcher, corpus),
                     (delete, launcher, corpus))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs deck-inspect over real decks and compares what it prints with an
independent reader's view of each deck (reference/<deck>.json) and with the
deck's own XML.

  corpus_check.py --tool DECK_INSPECT --corpus DIR --work DIR [--deck NAME]

Without --deck every deck of the corpus is checked. Exits 0 when all agree,
1 on a disagreement, 77 (skipped) when the corpus is absent.
"""

import argparse
import json
import os
import posixpath
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

SKIP = 77
TIMEOUT = 120

NS = {
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
}
P = "{%s}" % NS["p"]
A = "{%s}" % NS["a"]
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

# Disagreements with the reference that were checked against the XML, each
# with the reason; keyed by (deck, what). Everything else fails the check.
KNOWN = {
    # The run's a:hlinkClick has an empty r:id and no action: a link that goes
    # nowhere. The reference lists it as a hyperlink; our layer reads no click
    # action from it, so the run adds no "link".
    ("poi-2411-Performance_Up.pptx", "slide 2 element 2 (Text Box 3) summary"):
        "empty a:hlinkClick read as no action",
}


# Charts whose type the reference leaves unnamed (it reads no 3-D plots),
# keyed by (deck, element name), with what the chart part's XML shows.
CHART_TYPES = {
    ("pypptx-cht-chart-type.pptx", "Chart 4"): ("THREE_D_AREA", "c:area3DChart, grouping standard"),
    ("pypptx-cht-chart-type.pptx", "Chart 5"): ("THREE_D_AREA_STACKED", "c:area3DChart, grouping stacked"),
    ("pypptx-cht-chart-type.pptx", "Chart 6"): ("THREE_D_AREA_STACKED_100", "c:area3DChart, grouping percentStacked"),
    ("shapecrawler-084_charts.pptx", "PIE_CHART"): ("THREE_D_PIE", "c:pie3DChart, no series explosion"),
    ("shapecrawler-084_charts.pptx", "BAR_CHART"): ("THREE_D_COLUMN_STACKED", "c:bar3DChart, barDir col, grouping stacked, box shape"),
}


class Check:
    def __init__(self, deck):
        self.deck = deck
        self.problems = []

    def fail(self, what, detail):
        if (self.deck, what) in KNOWN:
            print("known: %s: %s (%s)" % (what, detail, KNOWN[(self.deck, what)]))
            return
        self.problems.append("%s: %s" % (what, detail))

    def expect(self, cond, what, detail):
        if not cond:
            self.fail(what, detail)


def readme_failures(corpus):
    """Decks marked `fail` for LibreOffice in the corpus README."""
    failing = set()
    try:
        with open(os.path.join(corpus, "README.md"), encoding="utf-8") as f:
            for line in f:
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if len(cells) >= 4 and cells[3] == "fail":
                    failing.add(cells[0])
    except OSError:
        pass
    return failing


def run_tool(tool, *args):
    try:
        r = subprocess.run([tool, *args], capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return r


def parse_json(check, what, data):
    try:
        return json.loads(data.decode("utf-8", errors="strict"))
    except (UnicodeDecodeError, ValueError) as e:
        check.fail(what, "output is not valid JSON: %s" % e)
        return None


def check_refused(check, tool, path):
    r = run_tool(tool, path)
    if r is None:
        check.fail("refuse", "hangs")
        return
    check.expect(r.returncode == 2, "refuse", "exit status %d, not 2" % r.returncode)
    check.expect(r.stdout == b"", "refuse", "printed on stdout: %r" % r.stdout[:200])
    lines = r.stderr.decode("utf-8", "replace").splitlines()
    check.expect(len(lines) == 1 and lines[0].strip(), "refuse",
                 "stderr should be one line, got %r" % r.stderr[:300])
    if lines:
        print("refused: %s" % lines[0])


def reference_elements(ref_slide):
    """The reference's shapes as the element list holds them: depth first,
    groups replaced by their members."""
    return [s for s in ref_slide["shapes"] if s.get("xml_tag") != "grpSp"
            and s.get("shape_type") != "GROUP"]


def slide_names(deck_path, ref):
    """The name attribute of each slide's p:cSld, from the XML."""
    names = []
    with zipfile.ZipFile(deck_path) as z:
        for s in ref["slides"]:
            root = ET.fromstring(z.read(s["partname"].lstrip("/")))
            csld = root.find("p:cSld", NS)
            names.append(csld.get("name", "") if csld is not None else "")
    return names


class SlideXml:
    """What the comparison needs from one slide part's own XML."""

    def __init__(self, deck_path, partname):
        self.pictures = {}        # cNvPr id -> file name of the picture (part or link target)
        self.alternate = set()    # names of shapes inside mc:AlternateContent
        with zipfile.ZipFile(deck_path) as z:
            part = partname.lstrip("/")
            folder, base = posixpath.split(part)
            targets = {}
            try:
                rels = ET.fromstring(z.read(posixpath.join(folder, "_rels", base + ".rels")))
                for r in rels:
                    targets[r.get("Id")] = r.get("Target", "")
            except KeyError:
                pass
            root = ET.fromstring(z.read(part))
        for pic in root.iter(P + "pic"):
            cnv = pic.find("p:nvPicPr/p:cNvPr", NS)
            blip = pic.find("p:blipFill/a:blip", NS)
            if cnv is None or blip is None:
                continue
            for how in ("embed", "link"):
                rid = blip.get("{%s}%s" % (R_NS, how))
                if rid in targets:
                    name = posixpath.basename(targets[rid].replace("\\", "/"))
                    self.pictures.setdefault(int(cnv.get("id", "0")), name)
                    break
        for ac in root.iter(MC + "AlternateContent"):
            for el in ac.iter():
                if el.tag.endswith("}cNvPr") and el.get("name") is not None:
                    self.alternate.add(el.get("name"))


def expected_kinds(ref_shape, xml):
    """The kinds text that the reference's view of a shape leads to."""
    words = []
    ca = ref_shape.get("click_action") or {}
    if ca.get("address") is not None:
        words.append("link")
    if "chart" in ref_shape:
        words.append("chart")
    if "table" in ref_shape:
        words.append("table")
    if ref_shape.get("has_text_frame"):
        words.append("text")
        words.extend("link" for h in ref_shape.get("hyperlinks") or [])
    media = ref_shape.get("media") or []
    audio = any(m.get("element") == "a:audioFile" or m.get("rel_type") == "audio"
                for m in media)
    text = ", ".join(words) + (", " if words else "")
    picture = xml.pictures.get(ref_shape.get("shape_id"))
    if ref_shape.get("xml_tag") == "pic" and picture and not audio:
        text += "image, File name: %s, alternate text: %s" % (picture, ref_shape.get("alt_text") or "")
    if audio:
        text += "audio, "
    text = text.rstrip(", ")
    return text or "nothing. Cause: It is either empty or unsupported."


def pair_elements(check, where, got, refs, xml):
    """Pairs our element list with the reference's. Shapes inside
    mc:AlternateContent, which the reference's reader skips, are left out."""
    pairs, j = [], 0
    for e in got:
        if j < len(refs) and e["name"] == refs[j]["name"]:
            pairs.append((e, refs[j]))
            j += 1
        elif e["name"] in xml.alternate:
            print("note: %s: %r is inside mc:AlternateContent, which the reference skips"
                  % (where, e["name"]))
        else:
            return None
    return pairs if j == len(refs) else None


def check_listing(check, got, ref, deck_path):
    names_in_xml = slide_names(deck_path, ref)
    check.expect(got["slide_count"] == len(ref["slides"]), "slide count",
                 "%d, reference %d" % (got["slide_count"], len(ref["slides"])))
    check.expect(got["errors"] == 0, "errors", "%d entries failed" % got["errors"])
    for i, (gs, rs) in enumerate(zip(got["slides"], ref["slides"])):
        where = "slide %d" % (i + 1)
        if "error" in gs:
            check.fail(where, "failed: %s" % gs["error"])
        want_row = names_in_xml[i] or "Slide %d" % (i + 1)
        check.expect(gs["row"] == want_row, where + " row", "%r, XML gives %r" % (gs["row"], want_row))
        check.expect(gs["layout"] == rs["layout"], where + " layout",
                     "%r, reference %r" % (gs["layout"], rs["layout"]))
        refs = reference_elements(rs)
        xml = SlideXml(deck_path, rs["partname"])
        pairs = pair_elements(check, where, gs["shapes"], refs, xml)
        if pairs is None:
            check.fail(where + " names", "%r, reference %r" % (
                [e["name"] for e in gs["shapes"]], [e["name"] for e in refs]))
            continue
        for j, (ge, re_) in enumerate(pairs):
            at = "%s element %d (%s)" % (where, j, re_["name"])
            if "error" in ge:
                check.fail(at, "failed: %s" % ge["error"])
                continue
            name = ge["name"]
            kinds = expected_kinds(re_, xml)
            check.expect(ge["summary"] == name + ": contains " + kinds, at + " summary",
                         "%r, reference leads to %r" % (ge["summary"], name + ": contains " + kinds))
            if re_.get("has_text_frame") and re_.get("text") is not None:
                want = name + ": " + re_["text"]
            else:
                want = ge["summary"]
            check.expect(ge["full"] == want, at + " full", "%r, reference leads to %r" % (ge["full"], want))
            # `abs` is the place on the slide through the groups' transforms,
            # as the editor shows, checks and writes it.
            place = re_.get("abs") or [re_[k] for k in ("left", "top", "width", "height")]
            for k, want in zip(("left", "top", "width", "height"), place):
                check.expect(ge[k] == want, at + " " + k, "%r, reference %r" % (ge[k], want))
            if "chart" in re_:
                check_chart(check, at, check.deck, re_["name"], ge.get("chart"), re_["chart"])
            else:
                check.expect("chart" not in ge, at + " chart", "a chart the reference does not see")


def same_label(ours, theirs):
    """Labels agree as texts, or as numbers where the reference read a
    number cache into numbers ("37261" against 37261.0)."""
    if isinstance(theirs, str) and ours == theirs:
        return True
    try:
        return float(ours) == float(theirs)
    except (TypeError, ValueError):
        return False


def check_chart(check, at, deck, name, got, ref):
    """Our "chart" object against the reference's chart data."""
    if got is None:
        check.fail(at + " chart", "missing or unreadable")
        return
    want_type = ref.get("chart_type")
    if want_type is None and (deck, name) in CHART_TYPES:
        want_type, why = CHART_TYPES[(deck, name)]
        print("known: %s: the reference names no type; the XML shows %s (%s)" % (at, want_type, why))
    check.expect(want_type is not None, at + " chart type", "the reference names no type and none is listed")
    if want_type is not None:
        check.expect(got["type"] == want_type, at + " chart type", "%r, reference %r" % (got["type"], want_type))
    if "has_title" in ref:
        # A title element without text of its own reads as an empty title.
        want = (ref.get("title") or "") if ref["has_title"] else None
        check.expect(got["title"] == want, at + " chart title", "%r, reference leads to %r" % (got["title"], want))
    plots = ref.get("plots") or []
    if plots:
        first = plots[0]
        # XY plots: their x values are the labels.
        labels = first.get("x_values") if first.get("categories") == [] else first.get("categories")
        if labels is None and first.get("series"):
            labels = first["series"][0].get("x_values") or []
        labels = labels or []
        ok = len(labels) == len(got["categories"]) and all(
            same_label(o, t) for o, t in zip(got["categories"], labels))
        check.expect(ok, at + " chart categories", "%r, reference %r" % (got["categories"], labels))
    series = [s for p in plots for s in p.get("series") or []]
    check.expect(len(got["series"]) == len(series), at + " chart series",
                 "%d series, reference %d" % (len(got["series"]), len(series)))
    for k, (o, t) in enumerate(zip(got["series"], series)):
        check.expect(o["name"] == t.get("name", ""), at + " series %d name" % k, "%r, reference %r" % (o["name"], t.get("name")))
        check.expect(o["values"] == t.get("values"), at + " series %d values" % k,
                     "%r, reference %r" % (o["values"], t.get("values")))


def runs_without_properties(deck_path):
    """Runs of text shapes (in groups too) that have no a:rPr, per slide part."""
    missing = {}
    with zipfile.ZipFile(deck_path) as z:
        for n in z.namelist():
            if not re.fullmatch(r"ppt/slides/slide\d+\.xml", n):
                continue
            root = ET.fromstring(z.read(n))
            tree = root.find("p:cSld/p:spTree", NS)
            count = 0
            stack = list(tree) if tree is not None else []
            while stack:
                el = stack.pop()
                if el.tag == P + "grpSp":
                    stack.extend(el)
                elif el.tag == P + "sp":
                    for r in el.iter(A + "r"):
                        if r.find("a:rPr", NS) is None:
                            count += 1
            if count:
                missing[n] = count
    return missing


def check_deck(tool, corpus, work, deck, failing):
    check = Check(deck)
    path = os.path.join(corpus, deck)
    ref_path = os.path.join(corpus, "reference", deck + ".json")
    ref = None
    if os.path.exists(ref_path):
        with open(ref_path, encoding="utf-8") as f:
            ref = json.load(f)
    if deck in failing:
        check_refused(check, tool, path)
        return check
    if ref is not None and not ref.get("ok"):
        # Sound decks the reference's reader could not open (Strict ones):
        # they must still open, list and save.
        print("the reference could not read %s (%s); checking that it opens, lists and saves"
              % (deck, ref.get("error")))
        ref = None
    elif ref is None:
        print("no reference for %s; checking that it opens, lists and saves" % deck)

    r = run_tool(tool, path)
    if r is None:
        check.fail("run", "hangs")
        return check
    if r.returncode != 0:
        check.fail("run", "exit status %d: %s" % (r.returncode, r.stderr.decode("utf-8", "replace").strip()))
        return check
    check.expect(r.stderr == b"", "run", "wrote on stderr: %r" % r.stderr[:300])
    got = parse_json(check, "run", r.stdout)
    if got is None:
        return check
    if ref is not None:
        check_listing(check, got, ref, path)

    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "saved-" + deck)
    if os.path.exists(out):
        os.remove(out)
    r2 = run_tool(tool, path, "--save", out)
    if r2 is None or r2.returncode != 0:
        check.fail("save", "failed: %s" % (r2.stderr.decode("utf-8", "replace").strip() if r2 else "hangs"))
        return check
    check.expect(r2.stdout == r.stdout, "save", "listing before saving differs from a plain listing")
    r3 = run_tool(tool, out)
    if r3 is None or r3.returncode != 0:
        check.fail("reopen", "saved deck does not reopen: %s" %
                   (r3.stderr.decode("utf-8", "replace").strip() if r3 else "hangs"))
        return check
    again = parse_json(check, "reopen", r3.stdout)
    if again is not None and again != got:
        for i, (a, b) in enumerate(zip(got["slides"], again["slides"])):
            if a != b:
                check.fail("reopen", "slide %d differs after saving: %r != %r" % (i + 1, a, b))
                break
        else:
            check.fail("reopen", "slide count differs after saving")
    missing = runs_without_properties(out)
    check.expect(not missing, "run properties", "runs left without a:rPr after listing: %r" % missing)
    if not check.problems:
        os.remove(out)
    return check


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--deck")
    args = ap.parse_args()
    corpus = os.environ.get("VANDREL_CORPUS") or args.corpus
    if not os.path.isdir(corpus):
        print("no corpus at %s (set VANDREL_CORPUS); skipped" % corpus)
        return SKIP
    if args.deck:
        decks = [args.deck]
        if not os.path.exists(os.path.join(corpus, args.deck)):
            print("%s is not in the corpus at %s; skipped" % (args.deck, corpus))
            return SKIP
    else:
        decks = sorted(d for d in os.listdir(corpus)
                       if os.path.splitext(d)[1] in (".pptx", ".potx", ".ppsx", ".pptm"))
    failing = readme_failures(corpus)
    bad = 0
    for deck in decks:
        check = check_deck(args.tool, corpus, args.work, deck, failing)
        for p in check.problems:
            print("%s: %s" % (deck, p))
        print("%s: %s" % (deck, "FAILED" if check.problems else "ok"))
        bad += bool(check.problems)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

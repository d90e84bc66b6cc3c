#!/usr/bin/env python3
"""Orca itself listens to both programs.

Capsotta against its GTK 3 twin: each step is played on both, each on a
desk of its own, and Orca's words for Capsotta must be what it says for the
twin in the same step. Swivlet: Orca speaks the label of each press.

What does not hold yet is listed in KNOWN_DIFFERENCES below, in one place:
such a step is played and its words are shown, but a difference does not
fail; when it matches, the run says that its entry can go.

Usage: orca_test.py capsotta CAPSOTTA TWIN | swivlet SWIVLET LABELS
"""

import concurrent.futures
import subprocess
import sys
import unittest

from orca_desk import HANDLED, KNOWN_DIFFERENCE_GRACE, PATIENCE, Desk, normalise

# Steps that differ from the twin until work elsewhere lands, with the reason.
KNOWN_DIFFERENCES = {}

# Steps where the twin gives Orca nothing to say and Capsotta says more: with
# Orca's tooltip option on, the twin's tooltip shows but sends no event Orca
# acts on, while Capsotta's hint says it is showing and is spoken. Capsotta's
# words are held to these.
BEYOND_THE_TWIN = {
    "pointer on Button1": "tool tip Dies ist ein zweizeiliger Hint.",
    "pointer on Button3": "tool tip Dies ist ausch ein mehrzeiliger Hint.",
}

# Capsotta's buttons in client coordinates (the design's places and sizes).
BUTTON1_CENTRE = (123 + 32, 86 + 12)
BUTTON3_CENTRE = (123 + 32, 127 + 12)


def focus_on(name):
    # Orca's own decision, not the event: a toolkit may send the focus twice.
    return r"ORCA: Changing locusOfFocus from .* to \[push button \| %s\]" % name


def key_handled(key):
    return r"\^\^\^\^\^ \w+ ATSPI_KEY_RELEASED_EVENT: '%s'" % key


def command_done(key):
    """The end of the Orca command a key press runs: Orca runs it after the
    press itself is dealt with, at times after the key's release."""
    return r"\^\^\^\^\^ CONSUME ATSPI_KEY_PRESSED_EVENT: '%s'" % key


def then_handled(*patterns):
    """The patterns in turn (a tuple: its members in any order), then the entry
    that ends Orca's handling of the last."""
    return [*patterns, HANDLED.pattern]


TOOLTIP_SHOWN = r"Dequeued object:state-changed:showing \[tool tip \| Dies ist"

# (name, what the user does, what Orca's log shows once it has dealt with it).
# The steps run in this order on one desk; each starts where the last left
# the focus and the pointer.
CAPSOTTA_STEPS = [
    ("start", None, [r"ORCA: Starting ATSPI registry"]),
    ("tab", ("key", "Tab"), then_handled((key_handled("Tab"), focus_on("Button2")))),
    ("shift+tab", ("key", "shift+Tab"),
     then_handled((key_handled("(ISO_Left_Tab|Tab)"), focus_on("Button1")))),
    ("where am I", ("key", "KP_Enter"), [(key_handled("KP_Enter"), command_done("KP_Enter"))]),
    ("space", ("key", "space"), [key_handled("space")]),
    ("pointer on Button1", ("rest", BUTTON1_CENTRE), then_handled(TOOLTIP_SHOWN)),
    ("pointer on Button3", ("rest", BUTTON3_CENTRE), then_handled(TOOLTIP_SHOWN)),
]

SWIVLET_PRESSES = [(60, 80), (250, 150), (120, 220)]


def known_difference(step):
    return KNOWN_DIFFERENCES.get(step)


def play(desk, action):
    if action is None:
        return
    kind, what = action
    if kind == "key":
        desk.press_key(what)
    elif kind == "rest":
        desk.rest_pointer(*what)
    elif kind == "click":
        desk.click(*what)
    else:
        raise ValueError("unknown action " + kind)


def capsotta_transcripts(name, argv, strict):
    """Plays every step on a desk of its own; the words of each, normalised.
    strict tells which steps must show their evidence (else a shorter wait)."""
    words = {}
    with Desk(name) as desk:
        desk.start_program(argv, "Form1", "Capsotta")
        start = 0
        desk.start_orca()
        for step, action, evidence in CAPSOTTA_STEPS:
            if step != "start":
                start = desk.log.mark()
                play(desk, action)
            patience = PATIENCE if strict(step) else KNOWN_DIFFERENCE_GRACE
            end = desk.log.wait_all(evidence, start, patience)
            if end is None and strict(step):
                raise AssertionError("%s: Orca did not show it had dealt with step %r; "
                                     "its log is in %s" % (name, step, desk.root))
            words[step] = normalise(desk.log.speech(start, end))
    return words


class CapsottaAgainstTwin(unittest.TestCase):
    capsotta = None
    twin = None

    def test_orca_says_the_same_in_every_step(self):
        # A known difference proves nothing either way, so neither side waits
        # the whole patience for it.
        def strict(step):
            return known_difference("capsotta: " + step) is None

        def strict_for_twin(step):
            return strict(step) and step not in BEYOND_THE_TWIN

        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            twin = pool.submit(capsotta_transcripts, "twin", [sys.executable, self.twin],
                               strict_for_twin)
            ours = pool.submit(capsotta_transcripts, "capsotta", [self.capsotta], strict)
            expected, actual = twin.result(), ours.result()
        for step, _, _ in CAPSOTTA_STEPS:
            with self.subTest(step=step):
                print("%-20s twin:     %s" % (step, expected[step]))
                print("%-20s capsotta: %s" % (step, actual[step]))
                reason = known_difference("capsotta: " + step)
                if step in BEYOND_THE_TWIN:
                    self.assertEqual(actual[step], BEYOND_THE_TWIN[step])
                elif reason is None:
                    self.assertTrue(expected[step], "the twin drew no words from Orca in step %r"
                                    % step)
                    self.assertEqual(actual[step], expected[step])
                elif expected[step] and actual[step] == expected[step]:
                    print("%s: now the same as the twin; its known difference (%s) can go"
                          % (step, reason))


class SwivletLabels(unittest.TestCase):
    swivlet = None
    labels_tool = None

    def test_orca_speaks_each_label(self):
        labels = subprocess.run([self.labels_tool, str(len(SWIVLET_PRESSES))],
                                capture_output=True, text=True, check=True).stdout.split()
        reason = known_difference("swivlet: press labels")
        patience = PATIENCE if reason is None else KNOWN_DIFFERENCE_GRACE
        spoken = []
        with Desk("swivlet") as desk:
            desk.start_program([self.swivlet], "Rotierte Schrift", "Swivlet")
            desk.start_orca()
            for (x, y), label in zip(SWIVLET_PRESSES, labels):
                start = desk.log.mark()
                desk.click(x, y)
                number = label.rstrip("°").replace(".", r"\.")
                said = desk.log.wait_for(r"SPEECH OUTPUT: '[^']*%s(°| degree)" % number, start,
                                         patience)
                spoken.append(normalise(desk.log.speech(start)))
                if reason is None:
                    self.assertIsNotNone(said, "Orca did not say %s; it said: %s"
                                         % (label, spoken[-1]))
        print("labels drawn: %s" % " ".join(labels))
        print("Orca said:    %s" % " || ".join(spoken))
        if reason is not None and all(any(l.rstrip("°") in s for s in spoken) for l in labels):
            print("every label was spoken; its known difference (%s) can go" % reason)


def main(argv):
    if len(argv) == 4 and argv[1] == "capsotta":
        CapsottaAgainstTwin.capsotta, CapsottaAgainstTwin.twin = argv[2], argv[3]
        case = CapsottaAgainstTwin
    elif len(argv) == 4 and argv[1] == "swivlet":
        SwivletLabels.swivlet, SwivletLabels.labels_tool = argv[2], argv[3]
        case = SwivletLabels
    else:
        sys.exit(__doc__)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""What argparse lacks for the command line of the Python scripts run by hand
(the benches, the examples, the recording and helper scripts of the tests,
the scripts of tools/): a parser named after the script's path in the
checkout, its usage the script's docstring and the environment switches it
reads, described from tools/switches.txt as the commands' usages are
(tools/usage.sh). A script parses its arguments first, before it imports
NumPy or the extension, prints or writes anything, so that -h and --help
print its usage (status 0) and argparse refuses what it does not take
(status 2) before it does anything.

A script finds this file by a sys.path entry for tools/ that it writes
itself; the scripts of tools/ import it from beside them.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
SWITCHES = os.path.join(HERE, "switches.txt")


def environment(names):
    """The lines "environment:" and, for each switch of names, its
    description in tools/switches.txt: the line that names it and the
    indented lines after it. KeyError for a switch not described there."""
    blocks, name = {}, None
    with open(SWITCHES) as f:
        for line in f:
            if line.startswith("  ") and not line.startswith("   "):
                name = line.split()[0]
                blocks[name] = line
            elif line.startswith("   ") and name is not None:
                blocks[name] += line
            else:
                name = None
    return "environment:\n" + "".join(blocks[n] for n in names)


def parser(doc, *names, **kwargs):
    """An argparse parser of the running script (sys.argv[0]), its program
    "python <its path in the checkout>" (outside the checkout the path it was
    given); its usage the docstring doc and the environment switches names
    describes. kwargs go to argparse.ArgumentParser."""
    script = os.path.relpath(os.path.realpath(sys.argv[0]), os.path.dirname(HERE))
    if script.startswith(os.pardir):
        script = sys.argv[0]
    return argparse.ArgumentParser(prog="python " + script, description=doc.strip(),
                                   epilog=environment(names) if names else None,
                                   formatter_class=argparse.RawDescriptionHelpFormatter, allow_abbrev=False,
                                   **kwargs)


def positive(text):
    """The type of an option that takes a count: a whole number of 1 or more."""
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError("a whole number of 1 or more, not '%s'" % text)
    return value


def makeable(text):
    """The type of an argument that names a directory the script makes when
    it is missing: one that is a directory or can be made. A missing one is
    made, then what was made is removed again, so that the script refuses a
    directory it could not make (a parent it cannot write to, a file in the
    way, ...) before it does anything, and leaves nothing behind."""
    if os.path.isdir(text):
        return text
    why = "an empty name" if not text else "it exists and is not a directory" if os.path.lexists(text) else None
    if why is None:
        # the directories os.makedirs makes, the deepest first
        missing, path = [], text.rstrip("/")
        while path and not os.path.lexists(path):
            missing.append(path)
            path = os.path.dirname(path)
        try:
            os.makedirs(text)
        except OSError as e:
            why = e.strerror
        for path in missing:
            try:
                os.rmdir(path)
            except OSError:
                pass
    if why is not None:
        raise argparse.ArgumentTypeError("'%s' cannot be made: %s" % (text, why))
    return text

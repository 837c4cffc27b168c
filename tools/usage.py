"""The command line of the Python scripts run by hand (the benches, the
examples, the recording and helper scripts of the tests), as tools/usage.sh
is that of the bash commands: -h or --help prints the script's usage and
exits 0; an option it does not know or a wrong number of arguments is
refused with the reason and the synopsis on the standard error, status 2.
Both happen before the script does anything else: it calls take() or
Parser(...).parse_args() first, before it imports NumPy or the extension,
prints or writes anything (a script that is also imported calls them under
`if __name__ == "__main__":`).

The usage is the script's docstring after its synopsis ("usage: python
<script> <arguments>", the script named by its path in the checkout), then
the environment variables it reads, each described as tools/switches.txt
does, the one place they are described (for tools/usage.sh too).

Imported from the scripts' folders through a module tools.py there, whose
package path is this folder: `from tools.usage import take`.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))

SWITCHES = os.path.join(os.path.dirname(os.path.realpath(__file__)), "switches.txt")


def script_name(path=None):
    """The script's path in the checkout (sys.argv[0] by default), as its
    usage writes it; a script outside the checkout by the path it was given."""
    path = sys.argv[0] if path is None else path
    name = os.path.relpath(os.path.realpath(path), ROOT)
    return path if name.startswith(os.pardir) else name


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


def _described(doc, names):
    return doc.strip() + ("\n\n" + environment(names).rstrip("\n") if names else "")


def _refuse(name, why, synopsis):
    sys.stderr.write("%s: %s\n%s\n(python %s --help tells more)\n" % (name, why, synopsis, name))
    sys.exit(2)


def _arguments(n):
    return "%d argument%s" % (n, "" if n == 1 else "s")


def _takes(low, high):
    if high == 0:
        return "no argument"
    if high is None:
        return "at least " + _arguments(low)
    if low == high:
        return _arguments(high)
    if low == 0:
        return "at most " + _arguments(high)
    return "%d to %d arguments" % (low, high)


class Command:
    """A script that takes no option and a count of arguments.

    doc: its docstring; forms: its arguments as the synopsis writes them
    (a list of strings for a script of several forms); names: the
    environment variables it reads (described in tools/switches.txt)."""

    def __init__(self, doc, forms="", names=()):
        self.name = script_name()
        self.doc, self.names = doc, tuple(names)
        forms = [forms] if isinstance(forms, str) else list(forms)
        self.synopsis = "\n".join(("usage: " if k == 0 else "       ") + ("python %s %s" % (self.name, f)).rstrip()
                                  for k, f in enumerate(forms))

    def usage(self):
        return self.synopsis + "\n\n" + _described(self.doc, self.names)

    def refuse(self, why):
        """why and the synopsis on the standard error; exits 2."""
        _refuse(self.name, why, self.synopsis)

    def take(self, count=(0, 0), argv=None):
        """The script's arguments (sys.argv[1:] by default): -h or --help
        among them prints the usage and exits 0; an argument that starts
        with "-" is refused as an unknown option, and so is a count of
        arguments outside count (low, high; high None: no bound)."""
        args = sys.argv[1:] if argv is None else list(argv)
        if "-h" in args or "--help" in args:
            sys.stdout.write(self.usage() + "\n")
            sys.exit(0)
        option = next((a for a in args if a.startswith("-")), None)
        if option is not None:
            self.refuse("unknown option '%s'" % option)
        low, high = count
        if len(args) < low or (high is not None and len(args) > high):
            self.refuse("takes %s, not %d" % (_takes(low, high), len(args)))
        return args


def take(doc, forms="", count=(0, 0), names=()):
    """Command(doc, forms, names).take(count): the arguments of a script
    without options."""
    return Command(doc, forms, names).take(count)


def positive(text):
    """The type of an option that takes a count: a whole number of 1 or more."""
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError("a whole number of 1 or more, not '%s'" % text)
    return value


class Parser(argparse.ArgumentParser):
    """The parser of a script with options: its help is the synopsis
    argparse writes, the docstring, the options and the environment
    variables; an error is refused as Command.refuse does."""

    def __init__(self, doc, names=(), **kwargs):
        self.script = script_name()
        super().__init__(prog="python " + self.script, description=doc.strip(),
                         epilog=environment(names) if names else None,
                         formatter_class=argparse.RawDescriptionHelpFormatter, allow_abbrev=False, **kwargs)

    def error(self, message):
        _refuse(self.script, message, self.format_usage().rstrip())

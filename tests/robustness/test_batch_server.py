"""The server that forks the harness's batches (batch_server.py), driven with
a worker of known behaviour: each batch's outcome (its status, its output,
its setting) comes back as a fresh interpreter's would; a batch past its
time is killed with its group; a server that dies fails its batch, kills it,
and the next batch starts a new one; closing the client ends the server and
the batches it still runs.  No zombie is left at any point."""
import os
import signal
import socket
import subprocess
import threading
import time

import pytest

import batch_server
from batch_server import BatchServer

pytestmark = pytest.mark.robustness

# Prints what the batch sees (flushed: a crash loses an unflushed buffer, in
# a fresh interpreter too), then does what its first argument says.
WORKER = '''
import os, sys, time

def main(argv):
    what, prefix = argv[1], argv[-1]
    print("argv", argv[1:], "allowed", os.environ.get("ZK_FUZZ_ALLOWED"), "cwd", os.getcwd(),
          "leader", os.getpgid(0) == os.getpid() == os.getsid(0), "stdin", repr(sys.stdin.read()), flush=True)
    print("on stderr", file=sys.stderr, flush=True)
    pids = [os.getpid()]
    if what == "hang":
        pid = os.fork()  # a process of its group
        if pid == 0:
            time.sleep(60)
            os._exit(0)
        pids.append(pid)
    with open(prefix + ".pids", "w") as f:
        f.write(" ".join(map(str, pids)))
    os.replace(prefix + ".pids", prefix + ".pid")
    if what == "crash":
        os.abort()  # not SIGSEGV: AddressSanitizer turns that into an exit status
    if what == "exit":
        print("unflushed, written at the end")
        sys.exit(3)
    if what == "hang":
        time.sleep(60)
    return 0
'''


@pytest.fixture
def server(tmp_path):
    (tmp_path / "fake_worker.py").write_text(WORKER)
    env = {k: v for k, v in os.environ.items() if k != "PYTEST_CURRENT_TEST"}
    client = BatchServer(env, str(tmp_path), str(tmp_path / "server.log"), str(tmp_path / "fake_worker.py"))
    yield client
    client.close()


def _children(pid):
    """The child processes of pid (none once it is gone)."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += f.read().split()
    except FileNotFoundError:
        pass
    return found


def _gone(pids, seconds=10):
    """Whether every process of pids ends (or is a zombie that init owns) within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        alive = []
        for pid in pids:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    if f.read().rpartition(")")[2].split()[0] != "Z":
                        alive.append(pid)
            except FileNotFoundError:
                pass
        if not alive:
            return True
        time.sleep(0.05)
    return False


def _batch_pids(prefix):
    with open(prefix + ".pid") as f:
        return [int(p) for p in f.read().split()]


@pytest.mark.parametrize("what, allowed, outcome, tail", [
    ("pass", None, ("status", 0), ""),
    ("exit", "STOP 1", ("status", 3), "unflushed, written at the end\n"),
    ("crash", None, ("status", -signal.SIGABRT), ""),
    ("hang", None, ("timeout", None), ""),
])
def test_a_batch_ends_as_its_command_would(server, tmp_path, what, allowed, outcome, tail):
    prefix = str(tmp_path / what)
    started = time.monotonic()
    assert server.run([what, "mod", prefix], allowed, prefix + ".log", 3) == outcome
    assert time.monotonic() - started < 3 + 10
    with open(prefix + ".log") as f:
        assert f.read() == "argv %r allowed %s cwd %s leader True stdin ''\non stderr\n%s" \
            % ([what, "mod", prefix], allowed, tmp_path, tail)
    assert _gone(_batch_pids(prefix))  # the hung batch with the process it forked
    assert _children(server.pid()) == []  # reaped by the server
    # ZK_FUZZ_ALLOWED of the batch before does not reach the next
    assert server.run(["pass", "mod", prefix + "2"], None, prefix + "2.log", 10) == ("status", 0)
    with open(prefix + "2.log") as f:
        assert " allowed None " in f.read()


def _run_in_thread(server, argv, output):
    result = []
    thread = threading.Thread(target=lambda: result.append(server.run(argv, None, output, 60)))
    thread.start()
    return thread, result


def _wait_for(path):
    deadline = time.monotonic() + 30
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert os.path.exists(path)


def test_a_dead_server_fails_its_batch_and_a_new_one_starts(server, tmp_path):
    prefix = str(tmp_path / "hang")
    thread, result = _run_in_thread(server, ["hang", "mod", prefix], prefix + ".log")
    _wait_for(prefix + ".pid")
    first = server.pid()
    os.kill(first, signal.SIGKILL)
    thread.join(timeout=20)
    assert not thread.is_alive()
    (how, text), = result
    assert how == "failed" and text.startswith("the batch server ended"), text
    assert _gone(_batch_pids(prefix))
    assert server.run(["exit", "mod", prefix + "2"], None, prefix + "2.log", 10) == ("status", 3)
    assert server.pid() != first


def test_closing_ends_the_server_and_its_batches(server, tmp_path):
    prefix = str(tmp_path / "hang")
    thread, result = _run_in_thread(server, ["hang", "mod", prefix], prefix + ".log")
    _wait_for(prefix + ".pid")
    pid = server.pid()
    server.close()
    thread.join(timeout=20)
    assert not thread.is_alive()
    assert result == [("status", -signal.SIGKILL)]
    assert _gone([pid] + _batch_pids(prefix))


def test_ending_kills_a_child_that_leads_no_group_yet():
    """A child forked a moment before the server ends may not have made its
    own session yet: the end kills it all the same, and reaps it."""
    child = subprocess.Popen(["sleep", "30"])  # in this process's group, as such a child is
    ours, theirs = socket.socketpair()
    children = batch_server._Children()
    children.running[os.pidfd_open(child.pid)] = (child.pid, theirs)
    started = time.monotonic()
    children.end()
    assert time.monotonic() - started < 10
    assert children.running == {}
    assert ours.recv(100) == b'{"status": %d}\n' % signal.SIGKILL
    ours.close()
    assert _children(os.getpid()).count(str(child.pid)) == 0

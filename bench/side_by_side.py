"""Best time per call of two statements measured in alternation, so that both
see the same machine load."""
import timeit


def best_times(fn, ref, names, number, rounds=7):
    """(seconds per call of fn, seconds per call of ref), best of rounds."""
    best_fn = best_ref = float("inf")
    for _ in range(rounds):
        best_fn = min(best_fn, timeit.timeit(fn, globals=names, number=number))
        best_ref = min(best_ref, timeit.timeit(ref, globals=names, number=number))
    return best_fn / number, best_ref / number


def report(ours, theirs, fn, ref, names, number=20000, goal=0.25):
    """Prints both times per call and their ratio against the goal."""
    t_fn, t_ref = best_times(fn, ref, names, number)
    print("%s: %.3f us/call; %s: %.3f us/call; time ratio %.3f (goal: <= %g)"
          % (ours, 1e6 * t_fn, theirs, 1e6 * t_ref, t_fn / t_ref, goal))

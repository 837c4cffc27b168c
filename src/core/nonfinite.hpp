// The first value that is not finite in one increment of a material point.
//
// A material point whose history lives in its state variables (damage,
// failure flags, cycle numbers, life) must not let a value that is not a
// number or infinite reach that history: a failure index of NaN would
// otherwise become a failed point through min(1, max(index, d)), a cycle
// jump of NaN a cycle number of NaN for good.  The point notes the first such
// value it meets (a failure index, a damage update, a cycle jump, a constant,
// its new stress or state), and when one was met it puts back what it had
// stored, returns its neutral result for the increment and records
// -3 "<routine>: <what> not finite (<value>); state kept".
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "core/error_report.hpp"
#include "core/errorhandling.hpp"
#include "core/views.hpp"

namespace zk {

// Whether every value is finite: x - x is 0 for a finite x and NaN for an
// infinite one or NaN, so a sum of them is 0 exactly when all are finite.
// Two sums and no early exit: packed arithmetic, fully unrolled for a fixed
// extent.
template <class T, std::size_t N>
inline bool all_finite(std::span<T, N> v) noexcept {
    double even = 0.0, odd = 0.0;
    std::size_t i = 0;
    for (; i + 1 < v.size(); i += 2) {
        even += v[i] - v[i];
        odd += v[i + 1] - v[i + 1];
    }
    if (i < v.size()) even += v[i] - v[i];
    return even + odd == 0.0;
}

class NonFinite {
public:
    // Notes v under `what` when it is not finite and nothing is noted yet;
    // returns whether v is finite.
    bool check(const char* what, double v) noexcept {
        if (std::isfinite(v)) [[likely]]
            return true;
        note(what, v);
        return false;
    }
    // The same for every value of v (the first one that is not finite); a
    // span of fixed extent (or an array) is tested unrolled.
    template <class T, std::size_t N>
    bool check(const char* what, std::span<T, N> v) noexcept {
        if (all_finite(v)) [[likely]]
            return true;
        for (double x : v)
            if (!check(what, x)) break;
        return false;
    }
    bool check(const char* what, std::span<const double> v) noexcept {
        return check<const double, std::dynamic_extent>(what, v);
    }
    template <class Values>
        requires requires(const Values& v) { std::span(v); }
    bool check(const char* what, const Values& v) noexcept {
        return check(what, std::span(v));
    }
    // A value the call changed from `before` to `after`: noted (as "<what>
    // <index>" when index > 0) when the new value is not finite; a value the
    // call kept is not its doing.
    bool check_changed(const char* what, double before, double after, int index = 0) noexcept {
        if (std::isfinite(after) || after == before || (std::isnan(after) && std::isnan(before))) [[likely]]
            return true;
        note(what, after, index);
        return false;
    }
    // The same for slots (as many before as after, noted as "<what> <k>",
    // k counted from 1); allowed(k, value) exempts a slot whose infinity
    // means something.
    template <class Allowed>
    bool check_changed(const char* what, std::span<const double> before, std::span<const double> after,
                       Allowed allowed) noexcept {
        if (all_finite(after)) [[likely]]
            return true;
        for (std::size_t k = 0; k < after.size(); ++k) {
            const double a = after[k];
            if (std::isfinite(a) || allowed(k + 1, a)) continue;
            if (!check_changed(what, before[k], a, static_cast<int>(k + 1))) return false;
        }
        return true;
    }
    void note(const char* what, double v, int index = 0) noexcept {
        if (what_ != nullptr) return;
        what_ = what;
        value_ = v;
        index_ = index;
    }
    explicit operator bool() const noexcept { return what_ != nullptr; }
    const char* what() const noexcept { return what_; }
    double value() const noexcept { return value_; }

    // -3 "<routine>: <what> not finite (<value>); state kept" (nothing when
    // nothing is noted).
    void report(const char* routine) const noexcept {
        if (what_ == nullptr) return;
        // a NaN is shown without the sign its bits may carry
        const char* value = std::isnan(value_) ? "nan" : value_ > 0 ? "inf" : "-inf";
        if (index_ > 0)
            errorhandling::report_error(
                -3, errorhandling::ErrorText("%s: %s %d not finite (%s); state kept", routine, what_, index_, value));
        else
            errorhandling::report_error(
                -3, errorhandling::ErrorText("%s: %s not finite (%s); state kept", routine, what_, value));
    }

private:
    const char* what_ = nullptr;
    double value_ = 0.0;
    int index_ = 0;
};

// n values from `from` to `to`, two at a time: packed moves, where a plain
// element loop would become a string move whose start-up costs more than a
// material point's few dozen values.
inline void copy_values(const double* from, std::size_t n, double* to) noexcept {
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        to[i] = from[i];
        to[i + 1] = from[i + 1];
    }
    if (i < n) to[i] = from[i];
}

// Copies of stretches of a point's arrays (at most K stretches, N values in
// all) taken before an increment: the reference for the values the
// increment changed, put back when it is not taken.
template <std::size_t N, std::size_t K = 4>
class StateCopy {
public:
    // Keeps a copy of p[0 .. n) as the next stretch (numbered from 0).  The
    // callers' sizes fit by construction; a stretch that would not is not
    // kept.
    void keep(double* p, std::size_t n) noexcept {
        if (k_ == K || n > N - used_) return;
        parts_[k_++] = {p, used_, n};
        copy_values(p, n, copy_.data() + used_);
        used_ += n;
    }
    void restore() const noexcept {
        for (std::size_t i = 0; i < k_; ++i) copy_values(copy_.data() + parts_[i].at, parts_[i].n, parts_[i].p);
    }
    // Notes in bad the first value of stretch i that the increment changed
    // to one that is not finite (see NonFinite::check_changed).
    template <class Allowed>
    bool check(NonFinite& bad, std::size_t i, const char* what, Allowed allowed) const noexcept {
        if (i >= k_) return true;
        const Part& q = parts_[i];
        return bad.check_changed(what, {copy_.data() + q.at, q.n}, {q.p, q.n}, allowed);
    }

private:
    struct Part {
        double* p = nullptr;
        std::size_t at = 0, n = 0;
    };
    SVec<N> copy_;
    std::array<Part, K> parts_{};
    std::size_t k_ = 0, used_ = 0;
};

}  // namespace zk

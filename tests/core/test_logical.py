"""Logical operators, membership tests, increment, exchange, range tests."""
import math

import pytest

nan = math.nan


@pytest.mark.parametrize("name,a,b,expected", [
    ("logical_nor", 0, 0, 1), ("logical_nor", 1, 0, 0), ("logical_nor", 1, 1, 0),
    ("logical_xor", 1, 1, 0), ("logical_xor", 0, 1, 1), ("logical_xor", 0, 0, 0),
    ("logical_nand", 1, 1, 0), ("logical_nand", 1, 0, 1), ("logical_nand", 0, 0, 1),
    ("logical_nand", "yes", "no", 0),
])
def test_logical_operators(zk, name, a, b, expected):
    assert getattr(zk.utility, name)(a, b) == expected


@pytest.mark.parametrize("name,scalar,lst,expected", [
    ("int_inlist", 3, [1, 3, 3], 1), ("int_inlist", 4, [1, 3, 3], 0),
    ("real_inlist", nan, [nan], 0), ("real_inlist", -0.0, [1.0, 0.0], 1),
    ("int_exlist", 2, [2, 2], 1), ("int_exlist", 2, [2, 5], 0),
    ("real_exlist", 0.0, [-0.0], 1), ("real_exlist", nan, [nan], 0),
    ("real_exlist", 1.0, [1.0, nan], 0),
])
def test_membership(zk, name, scalar, lst, expected):
    assert getattr(zk.utility, name)(scalar, lst, len(lst)) == expected


def test_membership_nonpositive_count(zk):
    u = zk.utility
    assert u.int_inlist(1, [1], -1) == 0
    assert u.int_exlist(1, [2], -1) == 1


def test_increment_and_swap(zk):
    u = zk.utility
    assert u.int_inc(5) == 6
    assert u.int_inc(5, -2) == 3
    assert u.real_inc(0.5) == 1.5
    assert u.real_inc(0.5, 0.25) == 0.75
    assert u.int_inc(2147483647) == -2147483648  # wraps around, defined
    assert u.int_swap(1, 2) == (2, 1)
    assert u.real_swap(1.5, -2) == (-2.0, 1.5)
    assert u.cmplx_swap(1 + 2j, 3) == (3 + 0j, 1 + 2j)


@pytest.mark.parametrize("name,args,expected", [
    ("int_bounded", (3, 3, 3), 1), ("int_bounded", (4, 5, 3), 0), ("int_bounded", (2, 1, 3), 1),
    ("real_bounded", (1.0, 0.0, 1.0), 1), ("real_bounded", (nan, 0.0, 1.0), 0),
    ("real_bounded", (0.5, nan, 1.0), 0), ("real_bounded", (0.5, 0.0, nan), 0),
    ("real_bounded", (0.5, 1.0, 0.0), 0),
])
def test_bounded(zk, name, args, expected):
    assert getattr(zk.utility, name)(*args) == expected


def test_conversion_messages(zk):
    with pytest.raises(ValueError) as e:
        zk.utility.real_bounded(1.0, "x", 2.0)
    assert str(e.value) == "_zelkor.utility.real_bounded() 2nd argument (xlow) can't be converted to double"

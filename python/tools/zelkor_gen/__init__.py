"""Wrapper generation of the extension module _zelkor, in three jobs:

  join         joins python/<module>.pyf into one signature file;
  corrections  runs NumPy's f2py on it with the corrections the module needs;
  shims        writes the C++ side (_zelkor_init.cpp): module initialisers,
               result adapters and the compile-time checks of the contract
               between the signature files and the library's declarations.
"""

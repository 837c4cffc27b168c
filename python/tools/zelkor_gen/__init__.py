"""Wrapper generation of the extension module _zelkor, in these jobs:

  join         joins python/<module>.pyf into one signature file, keeping
               the place (file and line) of every block;
  corrections  runs NumPy's f2py on it with the corrections the module needs
               (a package: one module per correction, applied in the order
               of its one list, STEPS);
  entries      declares every library entry from its block
               (zelkor_entries/<module>.hpp, which the definitions include)
               and writes the entries of the binding lines;
  shims        writes the C++ side (_zelkor_init.cpp): module initialisers,
               result adapters and the compile-time checks of the data
               attributes;
  lines        points the module wrapper C at the blocks (#line);
  runtime_source  writes f2py's runtime (fortranobject.c) as the extension
               compiles it: NumPy's text with its corrections.
"""

#!/usr/bin/env python3
"""Writes tests/kabuk/webview2_taslaklari_windows.h from the SDK's WebView2.h:
for each named interface, a class that answers every method of it and of its
bases (IUnknown aside) with E_NOTIMPL. The fake engine of the tests derives
from these and implements only what the shell calls.
  tools/webview2_taslaklari.py PREFIX/include/WebView2.h > tests/kabuk/webview2_taslaklari_windows.h
"""
import re
import sys

ARAYUZLER = [
    "ICoreWebView2Environment", "ICoreWebView2Controller", "ICoreWebView2",
    "ICoreWebView2Settings2", "ICoreWebView2WebResourceRequest",
    "ICoreWebView2WebResourceResponse", "ICoreWebView2HttpRequestHeaders",
    "ICoreWebView2HttpResponseHeaders", "ICoreWebView2HttpHeadersCollectionIterator",
    "ICoreWebView2Deferral", "ICoreWebView2WebResourceRequestedEventArgs",
    "ICoreWebView2NavigationStartingEventArgs", "ICoreWebView2NewWindowRequestedEventArgs",
    "ICoreWebView2WindowFeatures",
]

metin = open(sys.argv[1], encoding="utf-8", errors="replace").read().replace("\r", "")
# Comments out first: MIDL writes them between the words of a declaration.
metin = re.sub(r"/\*.*?\*/", "", metin, flags=re.S)
# The C++ form of each interface: "Name : public Base\n    {\n    public:\n ... };"
tanim = re.compile(r"\n    (\w+) : public (\w+)\s*\n    \{\s*\n    public:(.*?)\n    \};", re.S)
govdeler = {}
for m in tanim.finditer(metin):
    govdeler.setdefault(m.group(1), (m.group(2), m.group(3)))

yontem = re.compile(r"virtual\s+(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0;", re.S)


def yontemler(ad):
    if ad == "IUnknown":
        return []
    taban, govde = govdeler[ad]
    r = yontemler(taban)
    for m in yontem.finditer(govde):
        params = " ".join(m.group(3).split())
        r.append((m.group(1), m.group(2), params))
    return r


print("#pragma once")
print("// Made by tools/webview2_taslaklari.py from the SDK's WebView2.h: every method")
print("// of these interfaces answers E_NOTIMPL until a fake overrides it.")
print('#include "kabuk/com_windows.h"')
print()
print("#pragma GCC diagnostic push")
print('#pragma GCC diagnostic ignored "-Wunused-parameter"')
print('#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"')
print()
print("namespace velmora::kabuk::test {")
for ad in ARAYUZLER:
    print()
    print(f"class Taslak_{ad} : public {ad} {{")
    print(" public:")
    for donus, isim, params in yontemler(ad):
        print(f"  {donus} STDMETHODCALLTYPE {isim}({params}) override {{ return E_NOTIMPL; }}")
    print("};")
print()
print("}  // namespace velmora::kabuk::test")
print()
print("#pragma GCC diagnostic pop")

/*
 * Supplies the licence information of the linked libraries: a fixed table of libraries, the text
 * for a licence id, and one long numbered list composed from both. Three short notices are string
 * constants here, while the common licences come from embedded texts if the build has them, or
 * else from a directory of the system. The composing step walks the table, asks for the text of
 * each id and writes a note in place of a text that comes back empty. The table and the composed
 * list are function-local statics, built on first use and then handed out by reference.
 */
#include "text/AppLicenses.h"

#include <fstream>
#include <sstream>
#include <string_view>

#if __has_include("EmbeddedLicenseTexts.h")
#include "EmbeddedLicenseTexts.h"
#endif

namespace {

// Raw string literals keep the line breaks and quotation marks of a notice as typed, so an edit or
// re-indentation inside the literal changes the text that is shown. This one is returned for the
// id "HarfBuzz-MIT".
constexpr std::string_view harfBuzzMit = R"(HarfBuzz is licensed under the so-called "Old MIT" license.

Copyright © 2005-2023 Behdad Esfahbod
Copyright © 2010-2022 Google, Inc.
Copyright © 1998-2022 Red Hat, Inc.
Copyright © 2018-2021 Khaled Hosny
Copyright © 2015-2020 Ebrahim Byagowi
Copyright © 2018-2020 Adobe, Inc.
Copyright © 2019-2020 Facebook, Inc.
Copyright © 2012-2015 Mozilla Foundation
Copyright © 2008-2010 Nokia Corporation and/or its subsidiary(-ies)
and other contributors named in the HarfBuzz sources.

Permission is hereby granted, without written agreement and without license or
royalty fees, to use, copy, modify, and distribute this software and its
documentation for any purpose, provided that the above copyright notice and
the following two paragraphs appear in all copies of this software.

IN NO EVENT SHALL THE COPYRIGHT HOLDER BE LIABLE TO ANY PARTY FOR DIRECT,
INDIRECT, SPECIAL, INCIDENTAL, OR CONSEQUENTIAL DAMAGES ARISING OUT OF THE USE
OF THIS SOFTWARE AND ITS DOCUMENTATION, EVEN IF THE COPYRIGHT HOLDER HAS BEEN
ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

THE COPYRIGHT HOLDER SPECIFICALLY DISCLAIMS ANY WARRANTIES, INCLUDING, BUT NOT
LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A
PARTICULAR PURPOSE.  THE SOFTWARE PROVIDED HEREUNDER IS ON AN "AS IS" BASIS,
AND THE COPYRIGHT HOLDER HAS NO OBLIGATION TO PROVIDE MAINTENANCE, SUPPORT,
UPDATES, ENHANCEMENTS, OR MODIFICATIONS.
)";

// Returned for the id "Graphene-Expat". The text starts right after the opening parenthesis, so it
// has no empty first line, and it ends with a line feed.
constexpr std::string_view grapheneExpat = R"(Copyright 2014-2019 Emmanuele Bassi

Permission is hereby granted, free of charge, to any person obtaining
a copy of this software and associated documentation files (the
"Software"), to deal in the Software without restriction, including
without limitation the rights to use, copy, modify, merge, publish,
distribute, sublicense, and/or sell copies of the Software, and to
permit persons to whom the Software is furnished to do so, subject to
the following conditions:

The above copyright notice and this permission notice shall be included
in all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.
IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY
CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT,
TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE
SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
)";

// Returned for the id "GCC-exception-3.1". The literal opens with a line feed, so the list shows
// one more empty line before this text than before the two above. It holds just the exception; the
// licence it refers to is a separate id, "GPL-3", in the same library row.
constexpr std::string_view gccRuntimeException = R"(
GCC RUNTIME LIBRARY EXCEPTION

Version 3.1, 31 March 2009

Copyright (C) 2009 Free Software Foundation, Inc. <http://fsf.org/>

Everyone is permitted to copy and distribute verbatim copies of this
license document, but changing it is not allowed.

This GCC Runtime Library Exception ("Exception") is an additional
permission under section 7 of the GNU General Public License, version
3 ("GPLv3"). It applies to a given file (the "Runtime Library") that
bears a notice placed by the copyright holder of the file stating that
the file is governed by GPLv3 along with this Exception.

When you use GCC to compile a program, GCC may combine portions of
certain GCC header files and runtime libraries with the compiled
program. The purpose of this Exception is to allow compilation of
non-GPL (including proprietary) programs to use, in this way, the
header files and runtime libraries covered by this Exception.

0. Definitions.

A file is an "Independent Module" if it either requires the Runtime
Library for execution after a Compilation Process, or makes use of an
interface provided by the Runtime Library, but is not otherwise based
on the Runtime Library.

"GCC" means a version of the GNU Compiler Collection, with or without
modifications, governed by version 3 (or a specified later version) of
the GNU General Public License (GPL) with the option of using any
subsequent versions published by the FSF.

"GPL-compatible Software" is software whose conditions of propagation,
modification and use would permit combination with GCC in accord with
the license of GCC.

"Target Code" refers to output from any compiler for a real or virtual
target processor architecture, in executable form or suitable for
input to an assembler, loader, linker and/or execution
phase. Notwithstanding that, Target Code does not include data in any
format that is used as a compiler intermediate representation, or used
for producing a compiler intermediate representation.

The "Compilation Process" transforms code entirely represented in
non-intermediate languages designed for human-written code, and/or in
Java Virtual Machine byte code, into Target Code. Thus, for example,
use of source code generators and preprocessors need not be considered
part of the Compilation Process, since the Compilation Process can be
understood as starting with the output of the generators or
preprocessors.

A Compilation Process is "Eligible" if it is done using GCC, alone or
with other GPL-compatible software, or if it is done without using any
work based on GCC. For example, using non-GPL-compatible Software to
optimize any GCC intermediate representations would not qualify as an
Eligible Compilation Process.

1. Grant of Additional Permission.

You have permission to propagate a work of Target Code formed by
combining the Runtime Library with Independent Modules, even if such
propagation would otherwise violate the terms of GPLv3, provided that
all Target Code was generated by Eligible Compilation Processes. You
may then convey such a combination under terms of your choice,
consistent with the licensing of the Independent Modules.

2. No Weakening of GCC Copyleft.

The availability of this Exception does not imply any general
presumption that third-party software is unaffected by the copyleft
requirements of the license of GCC.
)";

// A common licence text: from the generated header when the build embedded it, otherwise from the system's copy.
std::string commonLicenseText(const std::string& id) {
#ifdef PARLAVOX_EMBEDDED_LICENSES
    // A linear search through the embedded texts. An id that is not among them does not end the
    // function: control goes on to the system's copy below.
    for (const auto& entry : embedded_licenses::texts) {
        if (id == entry.id)
            return entry.text;
    }
#endif
    // The id is used as a file name as it stands, so "LGPL-2.1" opens
    // /usr/share/common-licenses/LGPL-2.1. The caller, getLicenseText, passes on five fixed ids,
    // which keeps other paths from being formed here.
    std::ifstream file("/usr/share/common-licenses/" + id, std::ios::binary);
    // A file that cannot be opened gives the empty text, not an error; composeLibraryLicensesText
    // turns that into a visible note.
    if (!file)
        return {};
    std::ostringstream content;
    // Copies the whole file in one step. An empty file adds nothing, so it ends up as the empty
    // text too and is treated like a missing one.
    content << file.rdbuf();
    return content.str();
}

// Wordings shared by several rows of the library table. They are plain pointers to literals, set
// before any code runs, so the table can be built at any time, even during the start-up of other
// static objects.
const char* const lgpl21Later = "GNU Lesser General Public License, version 2.1 or (at your option) any later version";
const char* const lgpl2Later = "GNU Library General Public License, version 2 or (at your option) any later version";

// Builds the whole list in one string. It works from getLibraries and getLicenseText alone, so a
// new row in the table appears here without a change to this function.
std::string composeLibraryLicensesText() {
    std::string text;
    int number = 1;
    for (const auto& library : AppLicenses::getLibraries()) {
        // The number is the position in the table counted from 1, so the first row gives "1.
        // gtkmm" and the second "2. glibmm and giomm". Inserting a row renumbers the ones after
        // it.
        text += std::to_string(number++) + ". " + library.name + "\n";
        text += "Project: " + library.address + "\n";
        text += "License: " + library.licenseName + "\n";
        text += "Binaries:";
        // The blank goes before each name, which gives "Binaries: libvlc.so.5 libvlccore.so.9"
        // with no blank left at the end of the line.
        for (const auto& binary : library.binaries)
            text += " " + binary;
        text += "\n";
        // A text is repeated under each library that names its id, so every entry can be read by
        // itself. A row with two ids, such as libsigc++ with "LGPL-3" and "GPL-3", gets both texts
        // one after the other in that order.
        for (const auto& id : library.licenseTextIds) {
            const std::string licenseText = AppLicenses::getLicenseText(id);
            text += "\n";
            // An empty result means that the text could not be found. The note names the id, so
            // the reader still learns which licence applies.
            text += licenseText.empty() ? "(The text of " + id + " is not available on this system.)\n" : licenseText;
            // Ends the last line of a text that has no line feed of its own. Without it the next
            // text or the next numbered heading would begin with fewer empty lines before it.
            if (!text.empty() && text.back() != '\n')
                text += "\n";
        }
        // The entry already ends with a line feed, so these two make two empty lines before the
        // next number.
        text += "\n\n";
    }
    return text;
}

} // namespace

// The table is built on the first call, which C++ makes safe between threads, and the reference
// stays valid until the static objects are destroyed at exit.
const std::vector<LibraryLicense>& AppLicenses::getLibraries() {
    // The values of a row are matched to the fields of LibraryLicense by position: name, address,
    // licence name, text ids, binaries. The last two have the same type, so swapping them would
    // still compile. An id must be one that getLicenseText knows, or the list shows the note about
    // an unavailable text.
    static const std::vector<LibraryLicense> libraries = {
        {"gtkmm", "https://www.gtkmm.org/", lgpl21Later, {"LGPL-2.1"}, {"libgtkmm-4.0.so.0"}},
        {"glibmm and giomm",
         "https://www.gtkmm.org/",
         lgpl21Later,
         {"LGPL-2.1"},
         {"libglibmm-2.68.so.1", "libgiomm-2.68.so.1"}},
        {"pangomm", "https://www.gtkmm.org/", lgpl21Later, {"LGPL-2.1"}, {"libpangomm-2.48.so.1"}},
        {"cairomm", "https://www.cairographics.org/cairomm/", lgpl2Later, {"LGPL-2"}, {"libcairomm-1.16.so.1"}},
        {"libsigc++",
         "https://libsigcplusplus.github.io/libsigcplusplus/",
         "GNU Lesser General Public License, version 3 or (at your option) any later version (the LGPL version 3 "
         "adds permissions to the GNU General Public License version 3, so both texts follow)",
         {"LGPL-3", "GPL-3"},
         {"libsigc-3.0.so.0"}},
        {"GTK", "https://www.gtk.org/", lgpl21Later, {"LGPL-2.1"}, {"libgtk-4.so.1"}},
        {"GLib (with GObject, GIO and GModule)",
         "https://gitlab.gnome.org/GNOME/glib",
         lgpl21Later,
         {"LGPL-2.1"},
         {"libglib-2.0.so.0", "libgobject-2.0.so.0", "libgio-2.0.so.0", "libgmodule-2.0.so.0"}},
        {"Pango",
         "https://gitlab.gnome.org/GNOME/pango",
         lgpl2Later,
         {"LGPL-2"},
         {"libpango-1.0.so.0", "libpangocairo-1.0.so.0"}},
        {"HarfBuzz",
         "https://harfbuzz.github.io/",
         "MIT License (\"Old MIT\")",
         {"HarfBuzz-MIT"},
         {"libharfbuzz.so.0"}},
        {"GdkPixbuf",
         "https://gitlab.gnome.org/GNOME/gdk-pixbuf",
         lgpl21Later,
         {"LGPL-2.1"},
         {"libgdk_pixbuf-2.0.so.0"}},
        {"Cairo",
         "https://www.cairographics.org/",
         "GNU Lesser General Public License, version 2.1, or Mozilla Public License, version 1.1, at your option",
         {"LGPL-2.1", "MPL-1.1"},
         {"libcairo.so.2", "libcairo-gobject.so.2"}},
        {"Graphene",
         "https://ebassi.github.io/graphene/",
         "MIT License (Expat)",
         {"Graphene-Expat"},
         {"libgraphene-1.0.so.0"}},
        {"libsoup", "https://libsoup.org/", lgpl2Later, {"LGPL-2"}, {"libsoup-3.0.so.0"}},
        {"JSON-GLib", "https://gitlab.gnome.org/GNOME/json-glib", lgpl21Later, {"LGPL-2.1"}, {"libjson-glib-1.0.so.0"}},
        {"libsecret", "https://gitlab.gnome.org/GNOME/libsecret", lgpl21Later, {"LGPL-2.1"}, {"libsecret-1.so.0"}},
        {"libVLC",
         "https://www.videolan.org/vlc/libvlc.html",
         lgpl21Later,
         {"LGPL-2.1"},
         {"libvlc.so.5", "libvlccore.so.9"}},
        {"GNU C++ Library (libstdc++) and GCC runtime library",
         "https://gcc.gnu.org/",
         "GNU General Public License, version 3, with the GCC Runtime Library Exception, version 3.1",
         {"GCC-exception-3.1", "GPL-3"},
         {"libstdc++.so.6", "libgcc_s.so.1"}},
    };
    return libraries;
}

// Ids are compared exactly, including case. The notices kept in this source are answered first and
// so do not depend on the build or the system.
std::string AppLicenses::getLicenseText(const std::string& id) {
    if (id == "HarfBuzz-MIT")
        return std::string(harfBuzzMit);
    if (id == "Graphene-Expat")
        return std::string(grapheneExpat);
    if (id == "GCC-exception-3.1")
        return std::string(gccRuntimeException);
    // The fixed set of ids that may reach the embedded texts or the file system. A further common
    // licence has to be added here as well as in the library table; otherwise its id falls through
    // to the empty text.
    if (id == "LGPL-2" || id == "LGPL-2.1" || id == "LGPL-3" || id == "GPL-3" || id == "MPL-1.1")
        return commonLicenseText(id);
    return {};
}

const std::string& AppLicenses::getLibraryLicensesText() {
    // Composed once and kept, including any notes about texts that were unavailable at that
    // moment; a licence file installed later shows up after a restart.
    static const std::string text = composeLibraryLicensesText();
    return text;
}

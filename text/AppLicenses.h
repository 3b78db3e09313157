#pragma once

#include <string>
#include <vector>

// One library the program links, as listed on the about page.
struct LibraryLicense {
    std::string name;
    std::string address;
    std::string licenseName;
    // Ids of the licence texts that make up its licence, in the order they are shown (see AppLicenses::getLicenseText).
    std::vector<std::string> licenseTextIds;
    // File names of the library's shared objects on this platform.
    std::vector<std::string> binaries;
};

// The licences of the libraries the program links, compiled into the program. The long common texts (GNU licences,
// MPL) come from the build machine's /usr/share/common-licenses through a generated header; the short notices that
// Debian does not ship there are kept in the source.
class AppLicenses {
public:
    AppLicenses() = delete;

    // Every linked library, in the order of the numbered list.
    static const std::vector<LibraryLicense>& getLibraries();

    // The full text of one licence: "LGPL-2", "LGPL-2.1", "LGPL-3", "GPL-3", "MPL-1.1", "HarfBuzz-MIT",
    // "Graphene-Expat" or "GCC-exception-3.1"; the empty text for an unknown id.
    static std::string getLicenseText(const std::string& id);

    // The numbered list "1." upwards: per library its name, project address, licence name, binaries and the full
    // text of each licence it is offered under.
    static const std::string& getLibraryLicensesText();
};

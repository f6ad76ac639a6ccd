// Adds a DER certificate to the machine's trusted root store, so that a
// throw-away test prefix trusts the demo's own signing certificate.
//   TrustCertificate <certificate.der>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: TrustCertificate <certificate.der>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W,                  // lpszStoreProvider
                                     0,                                         // dwEncodingType
                                     0,                                         // hCryptProv
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE,           // dwFlags
                                     L"Root");                                  // pvPara
    if (!store || der.empty())
        return 1;
    const BOOL added = CertAddEncodedCertificateToStore(store,                                   // hCertStore
                                                        X509_ASN_ENCODING,                       // dwCertEncodingType
                                                        reinterpret_cast<const BYTE*>(der.data()),
                                                        static_cast<DWORD>(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING,         // dwAddDisposition
                                                        nullptr);                                // ppCertContext
    CertCloseStore(store, 0);
    return added ? 0 : 1;
}

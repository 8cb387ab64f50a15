#pragma once
// A CA of the test and a broker key with two certificates of that CA: right.crt for
// localhost, wrong.crt for another host (openssl in the folder).
#include <cstdlib>
#include <string>

namespace support {

inline bool MakeTestCertificates(const std::string& folder) {
  const std::string make =
      "cd " + folder +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 1 -subj "
      "/CN=testca"
      " && openssl req -newkey rsa:2048 -nodes -keyout broker.key -out broker.csr -subj /CN=broker"
      " && printf 'subjectAltName=DNS:localhost\\n' > right.ext && printf "
      "'subjectAltName=DNS:other.example\\n' > wrong.ext"
      " && openssl x509 -req -in broker.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out "
      "right.crt -days 1 -extfile right.ext"
      " && openssl x509 -req -in broker.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out "
      "wrong.crt -days 1 -extfile wrong.ext";
  return std::system((make + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace support

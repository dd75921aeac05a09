// The base64 and digest builtins: base64 text of a string and back, and MD5
// and SHA-1 digests of texts (as UTF-8 bytes or as 16-bit units) and of files,
// as lower-case hexadecimal text.
#pragma once

// Registers the group (one group of Function_Kivo_Register).
void Function_Digest_Register();

// The HTTP builtins (http_get, http_get_file, http_post_string, http_request).
// They belong with the file builtins: registered right after them.
#pragma once

void Function_HTTP_Register();

// The asset lookups: a resource's index or kind from its name. Registered by
// Function_Resource_Register last of the resource builtins.
#pragma once

void Function_Asset_Register();

// The in-app purchase builtins: game code lists its products, buys and
// consumes them and reads products and purchases; the store's results arrive
// later as the "other" event 66 with the event's map in iap_data.
#pragma once

// Makes the purchase-events mutex and registers the fifteen builtins.
void Function_IAP_Register();

/*
 * Turns the script's store calls into lookups in the product and purchase tables and requests to
 * the store. A product argument is first resolved to its table entry, and the requests are then
 * made with the entry's own id. The Submit calls only start work, so handlers return at once with
 * a slot number, a flag or 0. The detail and enumeration builtins copy what the tables hold into a
 * ds_map or ds_list that the script supplies.
 */
#include "Files/Function/Function_IAP.h"

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/MemoryManager.h"

namespace {

// Also rules out a null pString, so callers can use the text directly once this holds.
bool IsText(const RValue* value) { return RValue_Kind(value) == VALUE_STRING && value->pString != nullptr; }

// A ds_list or ds_map id given as a number: rounded, halves to even.
int32_t StructureIndex(const RValue* value) { return Builtin_IsNumber(value) ? Real_QuantityRoundToInt32(RValue_AsReal(value)) : -1; }

// (a ds_list id or a JSON text of products): called with nothing, nothing
// happens at all.
void F_IAPActivate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc == 0) return;
  // A failed count check returns before Result is written, here and in most handlers below;
  // F_IAPAcquire sets its result first.
  if (!Builtin_CheckCount(argc, 1)) return;
  Code_ReturnReal(Result, 0.0);
  // A number is taken as a list id, so 2.5 means list 2 and 3.5 means list 4.
  if (Builtin_IsNumber(&arg[0])) {
    IAP_AddProductsFromList(StructureIndex(&arg[0]));
  } else if (IsText(&arg[0])) {
    IAP_AddProductsFromJSON(arg[0].pString);
  }
  // Activation is submitted even when the argument was neither a number nor a text and no product
  // was added.
  IAP_SubmitActivate();
}

void F_IAPStatus(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, double(IAP_StoreState()));
}

// (product id, payload): the purchase slot, which is also the request's
// number; the purchase waits at state -2 for the store's answer.
void F_IAPAcquire(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Failure is -1 rather than 0, because purchase indexes start at 0.
  Code_ReturnReal(Result, -1.0);
  if (!Builtin_CheckCount(argc, 2)) return;
  // The text check comes before the lookup because the message for a missing product prints
  // pString.
  if (!IsText(&arg[0])) {
    Code_RuntimeError("Illegal argument to iap_acquire() - product_id must be a string", false);
    return;
  }
  // The lookup gives an index and IAP_GetProduct turns it into an entry, or null when the product
  // is unknown.
  const CIAPProduct* product = IAP_GetProduct(IAP_FindProduct(&arg[0]));
  if (product == nullptr) {
    ErrorConsole->Output("BILLING(R): Error, product %s does not exist\n", arg[0].pString);
    return;
  }
  const int32_t slot = IAP_NewPurchase();
  CIAPPurchase* purchase = IAP_GetPurchase(slot);
  // The purchase gets its own copy of the id, and gets it before the submit, so the slot already
  // names its product when the request goes out.
  purchase->pProductId = MemoryManager_StrDup(product->pId != nullptr ? product->pId : "", __FILE__, __LINE__);
  // A payload that is not a text is sent as "" and does not stop the purchase.
  IAP_SubmitPurchase(slot, IsText(&arg[1]) ? arg[1].pString : "", product->pId);
  Code_ReturnReal(Result, slot);
}

void F_IAPConsume(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckCount(argc, 1)) return;
  Code_ReturnReal(Result, 0.0);
  if (!IsText(&arg[0])) {
    Code_RuntimeError("Illegal argument to iap_consume() - product_id must be a string", false);
    return;
  }
  const CIAPProduct* product = IAP_GetProduct(IAP_FindProduct(&arg[0]));
  if (product == nullptr) {
    ErrorConsole->Output("BILLING(R): Error, product %s does not exist\n", arg[0].pString);
    return;
  }
  IAP_SubmitConsume(product->pId);
}

void F_IAPIsPurchased(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckCount(argc, 1)) return;
  Code_ReturnReal(Result, 0.0);
  // The lookup returns an index, so 0 is a hit and the test must be >= 0. An argument that is not
  // a text gives 0 without an error.
  if (IsText(&arg[0]) && IAP_FindCompletedPurchase(arg[0].pString) >= 0) Code_ReturnReal(Result, 1.0);
}

void F_IAPEnumerateProducts(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckCount(argc, 1)) return;
  Code_ReturnReal(Result, 0.0);
  // StructureIndex makes -1 of an argument that is not a number, and that goes through the same
  // lookup as a real id.
  CDS_List* list = g_DS.lists.Get(StructureIndex(&arg[0]));
  if (list == nullptr) {
    Code_RuntimeError(DS_ERROR_NO_INDEX, false);
    return;
  }
  // The list is not cleared first, so entries it already holds stay. A product with a null id
  // still adds an empty text, which keeps one entry per product.
  for (int32_t i = 0; i < IAP_ProductCount(); i++) {
    RValue id = {};
    Code_ReturnString(id, IAP_GetProduct(i)->pId != nullptr ? IAP_GetProduct(i)->pId : "");
    list->Add(&id);
    RValue_Free(&id);
  }
}

void F_IAPRestoreAll(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  IAP_SubmitRestore();
}

// (product id or index, ds_map): a product whose details the store has not
// sent asks for them first; the map gets what the table holds now.
void F_IAPProductDetails(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckCount(argc, 2)) return;
  Code_ReturnReal(Result, 0.0);
  // The raw argument is passed on, since it may be an id or an index. An unknown product gives 0
  // with no console message, unlike F_IAPAcquire.
  CIAPProduct* product = IAP_GetProduct(IAP_FindProduct(&arg[0]));
  if (product == nullptr) return;
  if (!product->verified) IAP_SubmitProductDetails(product->pId);
  product->ToMap(StructureIndex(&arg[1]));
  // 1 means that the product is known, not that the store has sent its details.
  Code_ReturnReal(Result, 1.0);
}

void F_IAPPurchaseDetails(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckCount(argc, 2)) return;
  Code_ReturnReal(Result, 0.0);
  // When no purchase matches, the result stays 0 and the map is left untouched.
  const CIAPPurchase* purchase = IAP_GetPurchase(IAP_FindPurchase(&arg[0]));
  if (purchase == nullptr) return;
  purchase->ToMap(StructureIndex(&arg[1]));
  Code_ReturnReal(Result, 1.0);
}

// Shared by the five retired names at the end of the table, which stay bound so that a call
// reports an error and gives 0.
void F_IAPDeprecated(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  Code_ShowError("IAP routine has been deprecated", true);
}

constexpr BuiltinRecord kIAP[] = {
    {"iap_activate", F_IAPActivate, 1},
    {"iap_status", F_IAPStatus, 0},
    {"iap_acquire", F_IAPAcquire, 2},
    {"iap_consume", F_IAPConsume, 1},
    {"iap_is_purchased", F_IAPIsPurchased, 1},
    {"iap_enumerate_products", F_IAPEnumerateProducts, 1},
    {"iap_restore_all", F_IAPRestoreAll, 0},
    {"iap_product_details", F_IAPProductDetails, 2},
    {"iap_purchase_details", F_IAPPurchaseDetails, 2},
    {"iap_store_status", F_IAPStatus, 0},
    {"iap_event_queue", F_IAPDeprecated, 0},
    {"iap_product_status", F_IAPDeprecated, 1},
    {"iap_is_downloaded", F_IAPDeprecated, 1},
    {"iap_product_files", F_IAPDeprecated, 2},
    {"iap_files_purchased", F_IAPDeprecated, 0},
};

}  // namespace

void Function_IAP_Register() {
  // Runs before the names are bound, so no script call can reach a handler ahead of it.
  IAP_Init();
  Code_Function_AddTable(kIAP);
}

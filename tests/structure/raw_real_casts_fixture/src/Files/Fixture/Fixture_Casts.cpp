// Casts for raw_real_casts_test.py: every line marked "refused" is reported,
// and no other.
int32_t Parameter(double x) { return int32_t(x); }  // refused
int32_t SingleReader(int argc, const RValue* arg) { return int32_t(Code_GetArgSingleOrZero(argc, arg, 0)); }  // refused
int32_t LooseReader(const RValue* arg) { return (int)Code_LooseArgReal(arg, 0); }  // refused
int32_t FloatReader(const RValue* arg) { return int32_t(Code_GetArgFloat(arg, 0)); }  // refused
int32_t Local(const RValue* arg) {
  const double v = Code_GetArgRealOrZero(1, arg, 0);
  return static_cast<int32_t>(v);  // refused
}
int32_t Converted(const RValue* arg) { return Real_QuantityToInt32(Code_GetArgReal(arg, 0)); }
// The allowance names the first cast only: the second one is refused.
uint32_t Allowed(const RValue* v) { return uint32_t(Widen(v->val)) + uint32_t(v->val); }  // refused
void Wrapped(float a,
             float b) {
  Use(int(b));  // refused
}
int32_t Whole(int q) { return int32_t(q); }

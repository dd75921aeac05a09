-- Strings built by appending, compared and started again.
local function work()
  local t, n, k = "", 0, 0
  local i = 0
  while i < 10000000 do
    t = t .. "ab"
    if t == "abababab" then n = n + 1 end
    k = k + 1
    if k == 16 then
      k = 0
      t = ""
    end
    i = i + 1
  end
  return n
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)

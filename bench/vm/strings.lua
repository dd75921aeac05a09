-- Short strings built, joined and compared.
local function work()
  local a, b = "ab", "cd"
  local n = 0
  local i = 0
  while i < 100000 do
    local t = a .. b
    t = t .. a
    if t == "abcdab" then n = n + 1 end
    i = i + 1
  end
  return n
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)

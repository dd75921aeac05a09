-- The small game in LOVE: a 640 x 480 window without vertical sync.
function love.conf(t)
  t.window.title = "Snake"
  t.window.width = 640
  t.window.height = 480
  t.window.vsync = 0
end
